// The FFT and window tables against numpy, and the frame's loaders.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "library/sound/LFFT.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

using soundtest::ReadDoubles;
using soundtest::WriteDoubles;

// Divides the largest deviation by the largest reference value, not value by value, so bins near
// zero don't blow up the result. With reference {4, 0} and ours {4, 0.004} it gives 0.001. An
// all-zero reference gives the plain deviation. The loop runs over the reference, so ours must be
// at least as long.
double RelativeError(const std::vector<double>& ours, const std::vector<double>& reference)
{
    double largest = 0, error = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        largest = std::max(largest, std::fabs(reference[i]));
        error = std::max(error, std::fabs(ours[i] - reference[i]));
    }
    return largest > 0 ? error / largest : error;
}

// Each input and transform file holds n real parts followed by n imaginary parts as little-endian
// doubles, for n from 1 to 8192. The windows are taken with n + 1 points and lose the last one,
// which makes them periodic: for n = 8 the peak of 1 lies at index 4.
const char* kNumpyScript = R"(
import sys, numpy as np
folder = sys.argv[1]
for n in [1 << k for k in range(14)]:
    x = np.fromfile(f"{folder}/in_{n}.bin", dtype="<f8")
    z = x[:n] + 1j * x[n:]
    f = np.fft.fft(z)
    np.concatenate([f.real, f.imag]).astype("<f8").tofile(f"{folder}/fft_{n}.bin")
    g = np.fft.ifft(z)
    np.concatenate([g.real, g.imag]).astype("<f8").tofile(f"{folder}/ifft_{n}.bin")
    np.hanning(n + 1)[:n].astype("<f8").tofile(f"{folder}/hann_{n}.bin")
    np.hamming(n + 1)[:n].astype("<f8").tofile(f"{folder}/hamm_{n}.bin")
)";

TEST(LFFT, AgainstNumpy)
{
    soundtest::TempDir dir;
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937_64 random(83);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<std::vector<double>> inputs;
    for (unsigned k = 0; k < 14; ++k) {
        const size_t n = size_t{1} << k;
        std::vector<double> x(2 * n);
        for (double& v : x)
            v = uniform(random);
        WriteDoubles(dir / ("in_" + std::to_string(n) + ".bin"), x);
        inputs.push_back(x);
    }
    {
        // The enclosing block closes the stream, so the script is completely on disk before Python
        // starts.
        std::ofstream script(dir / "fft.py");
        script << kNumpyScript;
    }
    // Error output is merged in, so a Python failure shows up in the text. A good run prints
    // nothing, which the check for an empty output relies on.
    const std::string run = soundtest::Python() + " " + (dir / "fft.py") + " " + dir.Path() + " 2>&1";
    const std::string output = soundtest::Output(run);
    if (output.find("No module named") != std::string::npos)
        GTEST_SKIP() << "numpy is not installed (tools/install-deps.sh test): " << output;
    ASSERT_EQ(output, "");

    for (unsigned k = 0; k < 14; ++k) {
        const size_t n = size_t{1} << k;
        const std::string N = std::to_string(n);
        LFFT fft(k);
        ASSERT_TRUE(fft.IsValid());
        std::vector<double> re(inputs[k].begin(), inputs[k].begin() + n), im(inputs[k].begin() + n, inputs[k].end());
        fft.DoFFT(re.data(), im.data());
        std::vector<double> ours(2 * n);
        for (size_t i = 0; i < n; ++i) {
            // DoFFT divides by n and numpy's forward transform does not, so the factor is put back
            // before comparing.
            ours[i] = re[i] * static_cast<double>(n);
            ours[n + i] = im[i] * static_cast<double>(n);
        }
        EXPECT_LT(RelativeError(ours, ReadDoubles(dir / ("fft_" + N + ".bin"))), 1e-9) << "N = " << n;

        // The forward transform worked in place, so the inputs have to be copied in again.
        std::copy(inputs[k].begin(), inputs[k].begin() + n, re.begin());
        std::copy(inputs[k].begin() + n, inputs[k].end(), im.begin());
        fft.DoInverseFFT(re.data(), im.data());
        // Here the scaling is the other way round: numpy's inverse divides by n and DoInverseFFT
        // does not, so the reference is multiplied.
        std::vector<double> reference = ReadDoubles(dir / ("ifft_" + N + ".bin"));
        for (double& v : reference)
            v *= static_cast<double>(n);
        for (size_t i = 0; i < n; ++i) {
            ours[i] = re[i];
            ours[n + i] = im[i];
        }
        EXPECT_LT(RelativeError(ours, reference), 1e-9) << "inverse, N = " << n;

        const std::vector<double> hann = ReadDoubles(dir / ("hann_" + N + ".bin"));
        const std::vector<double> hamm = ReadDoubles(dir / ("hamm_" + N + ".bin"));
        LHanningWindow hanning(n);
        LHammingWindow hamming(n);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_NEAR(hanning[i], hann[i], 1e-12) << n << " " << i;
            ASSERT_NEAR(hamming[i], hamm[i], 1e-12) << n << " " << i;
        }
    }
}

TEST(LFFT, RoundTripConstantAndSizeOne)
{
    LFFT one(0);
    double re1 = 0.25, im1 = -2;
    // A transform of one point has nothing to add and a scale of 1, so the values must come back
    // exactly.
    one.DoFFT(&re1, &im1);
    EXPECT_EQ(re1, 0.25);
    EXPECT_EQ(im1, -2);

    // The argument is the base-2 logarithm of the size: 9 stands for 512 points.
    LFFT fft(9);
    std::vector<double> re(512, 0.75), im(512, 0.0);
    fft.DoFFT(re.data(), im.data());
    // A constant has all its content in bin 0, and the division by n leaves the mean there, 0.75
    // and not 384.
    EXPECT_NEAR(re[0], 0.75, 1e-15);
    for (size_t i = 1; i < 512; ++i)
        ASSERT_NEAR(std::hypot(re[i], im[i]), 0.0, 1e-15) << i;
    // Only the forward direction scales, so the pair returns the input without further correction.
    fft.DoInverseFFT(re.data(), im.data());
    for (size_t i = 0; i < 512; ++i)
        ASSERT_NEAR(re[i], 0.75, 1e-14);

    EXPECT_FALSE(LFFT(LFFT::kMaxLog2 + 1).IsValid());
    // Nine bits are reversed, so 000000001 becomes 100000000, which is 256.
    EXPECT_EQ(fft.GetBitReverseTable()[1], 256u);
}

TEST(LFFT, WindowShapes)
{
    LHammingWindow hamming(64);
    LHanningWindow hanning(64);
    LCosineWindow cosine(64);
    EXPECT_NEAR(hamming[0], 0.08, 1e-15);
    // The peak is at 64 / 2, as in the periodic windows compared with numpy.
    EXPECT_NEAR(hamming[32], 1.0, 1e-15);
    EXPECT_NEAR(hanning[0], 0.0, 1e-15);
    EXPECT_NEAR(hanning[32], 1.0, 1e-15);
    EXPECT_NEAR(cosine[0], 0.0, 1e-15);
    // The cosine window is symmetric instead, with a zero at both ends, so index i mirrors 63 - i.
    EXPECT_NEAR(cosine[63], 0.0, 1e-15);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(cosine[i], cosine[63 - i], 1e-15) << i;
    // The smallest sizes have no span between a first and a last point, yet must still give a
    // valid table.
    for (uint64_t n : {0, 1}) {
        LCosineWindow w(n);
        EXPECT_EQ(w.GetSize(), n);
        EXPECT_TRUE(w.IsValid());
    }
    // Tables are 16-byte aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(hanning.Get()) % 16, 0u);
}

TEST(LFFT, FrameLoadsAndMirrors)
{
    LFFTFrame frame;
    frame.MirrorTopHalf(8);  // no arrays: nothing happens
    ASSERT_TRUE(frame.Allocate(8));
    EXPECT_EQ(frame.Re()[7], 0.0);
    LHanningWindow window(8);
    const float stereo[16] = {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60, 7, 70, 8, 80};
    // Takes the second value of each stereo pair, so 10, 20 and so on up to 80 are read and
    // multiplied by the window.
    frame.LoadRealSamples(stereo, 8, window, 2, 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(frame.Re()[i], 10.0 * (i + 1) * window[i]);
    frame.Im()[1] = 0.5;
    frame.Re()[1] = 2;
    // Fills the upper bins with the complex conjugates of the lower ones, as in the spectrum of a
    // real signal. Bin 1 holds 2 + 0.5i, so bin 8 - 1 = 7 becomes 2 - 0.5i.
    frame.MirrorTopHalf(8);
    EXPECT_EQ(frame.Re()[7], 2);
    EXPECT_EQ(frame.Im()[7], -0.5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.Re()) % 16, 0u);
}

} // namespace
