#pragma once

#include <cstdint>

// A radix-2 complex FFT of size 2^n on the caller's double arrays, with its
// tables made once; transforms allocate nothing. Arrays of this file are
// 16-byte aligned and owned.
class LFFT {
public:
    explicit LFFT(unsigned n);
    LFFT(const LFFT&) = delete;
    LFFT& operator=(const LFFT&) = delete;
    ~LFFT();

    bool IsValid() const { return m_bitReverse != nullptr; }
    uint64_t GetLog2Size() const { return m_log2; }
    uint64_t GetSize() const { return m_size; }
    const double* GetCosTable() const { return m_cos; }
    const double* GetSinTable() const { return m_sin; }
    const uint64_t* GetBitReverseTable() const { return m_bitReverse; }

    // Forward, scaled by 1/N, in place.
    void DoFFT(double* re, double* im) const { DoFFTNoOpt(re, im); }
    void DoFFTNoOpt(double* re, double* im) const;
    // Inverse, unscaled, in place.
    void DoInverseFFT(double* re, double* im) const;

    // Largest n the constructor accepts (2^26 points).
    static constexpr unsigned kMaxLog2 = 26;

private:
    uint64_t m_log2 = 0;
    uint64_t m_size = 0;
    uint64_t* m_bitReverse = nullptr;
    double* m_cos = nullptr;
    double* m_sin = nullptr;
    // The (i, j) pairs with j = reverse(i) > i, so that the reordering
    // runs without a branch per point.
    uint32_t* m_swaps = nullptr;
    uint64_t m_swapCount = 0;
    double* m_last = nullptr;
    void* m_blocks[5] = {};
};

// A window table of N coefficients.
class LFFTWindow {
public:
    explicit LFFTWindow(uint64_t n);
    LFFTWindow(const LFFTWindow&) = delete;
    LFFTWindow& operator=(const LFFTWindow&) = delete;
    ~LFFTWindow();

    bool IsValid() const { return m_table != nullptr; }
    uint64_t GetSize() const { return m_size; }
    const double* Get() const { return m_table; }
    double operator[](uint64_t i) const { return m_table[i]; }

protected:
    double* m_table = nullptr;
    uint64_t m_size = 0;

private:
    void* m_block = nullptr;
};

// 0.54 - 0.46 cos(2 pi i / N), periodic.
class LHammingWindow : public LFFTWindow {
public:
    explicit LHammingWindow(uint64_t n);
};

// 0.5 (1 - cos(2 pi i / N)), periodic.
class LHanningWindow : public LFFTWindow {
public:
    explicit LHanningWindow(uint64_t n);
};

// sin(pi i / (N - 1)), symmetric.
class LCosineWindow : public LFFTWindow {
public:
    explicit LCosineWindow(uint64_t n);
};

// One spectrum: real and imaginary parts of N points.
class LFFTFrame {
public:
    LFFTFrame() = default;
    LFFTFrame(const LFFTFrame&) = delete;
    LFFTFrame& operator=(const LFFTFrame&) = delete;
    ~LFFTFrame() { Free(); }

    // Frees the old arrays, allocates both anew and zeroes them.
    bool Allocate(uint64_t n);
    void Free();
    bool IsValid() const { return m_re && m_im; }
    uint64_t GetSize() const { return m_size; }
    double* Re() { return m_re; }
    double* Im() { return m_im; }
    const double* Re() const { return m_re; }
    const double* Im() const { return m_im; }

    void LoadRealSamples(const float* samples, uint64_t n, const LFFTWindow& window);
    // One channel of an interleaved buffer: stride is the channel count,
    // offset the channel.
    void LoadRealSamples(const float* samples, uint64_t n, const LFFTWindow& window, unsigned char stride,
                         unsigned char offset);
    // The top half from the bottom one, conjugated: a real signal's spectrum.
    void MirrorTopHalf(uint64_t n);

private:
    double* m_re = nullptr;
    double* m_im = nullptr;
    void* m_reBlock = nullptr;
    void* m_imBlock = nullptr;
    uint64_t m_size = 0;
};

// A block of n doubles plus 16 bytes, and its first 16-byte-aligned address.
double* LFFTAllocAligned(uint64_t n, void*& block);
