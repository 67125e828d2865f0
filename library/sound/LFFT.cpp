/*
 * Computes in-place FFTs of power-of-two length on separate arrays of real and imaginary doubles,
 * and offers window tables and a frame buffer to feed them. The LFFT constructor builds the tables
 * for one size; LFFTRun then works down from the whole array to blocks of one point, which leaves
 * the result in bit-reversed order, and a list of swaps puts it right. The forward transform
 * divides by N and the inverse does not, so one after the other gives the input back, up to
 * rounding. A frame holds both arrays and loads samples through a window.
 */
#include "library/sound/LFFT.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// Asks for 16 spare bytes and rounds the address up to a multiple of 16: 0x1008 becomes 0x1010.
// The caller frees block, not the returned pointer, which may lie inside it. On failure both are
// null.
double* LFFTAllocAligned(uint64_t n, void*& block)
{
    block = std::malloc(static_cast<size_t>(n) * sizeof(double) + 16);
    if (!block)
        return nullptr;
    const uintptr_t address = (reinterpret_cast<uintptr_t>(block) + 15) & ~static_cast<uintptr_t>(15);
    return reinterpret_cast<double*>(address);
}

// n is the base-2 logarithm of the size: 3 gives 8 points. Each failed allocation sets m_size to 0
// and returns; the transforms then do nothing, and the destructor frees what was obtained.
LFFT::LFFT(unsigned n)
{
    if (n > kMaxLog2)
        return;
    m_log2 = n;
    m_size = 1ULL << n;
    const uint64_t N = m_size;
    m_cos = LFFTAllocAligned(N, m_blocks[0]);
    m_sin = LFFTAllocAligned(N, m_blocks[1]);
    // Bit-reversal entries and, behind them, the twiddles of block b in the
    // order the stages take them (cos and sin of entry 2b), so that a stage
    // walks its twiddles straight instead of through the reversal table.
    const uint64_t half = N / 2 ? N / 2 : 1;
    m_blocks[2] = std::malloc(static_cast<size_t>(N) * sizeof(uint64_t) + 2 * half * sizeof(double) + 16);
    if (!m_cos || !m_sin || !m_blocks[2]) {
        m_size = 0;
        return;
    }
    const uintptr_t address = (reinterpret_cast<uintptr_t>(m_blocks[2]) + 15) & ~static_cast<uintptr_t>(15);
    uint64_t* reverse = reinterpret_cast<uint64_t*>(address);
    for (uint64_t i = 0; i < N; ++i) {
        // Takes the bits of i from the lowest up and pushes them in from the right: with n = 3, i
        // = 3 (011) gives r = 6 (110).
        uint64_t r = 0;
        for (uint64_t j = 0; j < n; ++j)
            r = (r << 1) | ((i >> j) & 1);
        reverse[i] = r;
        const double angle = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(N);
        m_cos[i] = std::cos(angle);
        m_sin[i] = std::sin(angle);
    }
    double* twiddle = reinterpret_cast<double*>(reverse + N);
    // An even index reverses to a value below N / 2, so each angle is below pi. For N = 8 the
    // angles of blocks 0 to 3 are 0, pi/2, pi/4 and 3pi/4.
    for (uint64_t b = 0; b < N / 2; ++b) {
        twiddle[2 * b] = m_cos[reverse[2 * b]];
        twiddle[2 * b + 1] = m_sin[reverse[2 * b]];
    }
    uint64_t swaps = 0;
    // Counts each pair once, from its smaller index; for N = 8 these are 1 with 4 and 3 with 6,
    // while 0, 2, 5 and 7 stay in place.
    for (uint64_t i = 0; i < N; ++i)
        swaps += reverse[i] > i ? 1 : 0;
    m_blocks[3] = std::malloc(static_cast<size_t>(2 * swaps + 2) * sizeof(uint32_t));
    if (!m_blocks[3]) {
        m_size = 0;
        return;
    }
    m_swaps = static_cast<uint32_t*>(m_blocks[3]);
    for (uint64_t i = 0; i < N; ++i) {
        if (reverse[i] > i) {
            m_swaps[2 * m_swapCount] = static_cast<uint32_t>(i);
            m_swaps[2 * m_swapCount + 1] = static_cast<uint32_t>(reverse[i]);
            ++m_swapCount;
        }
    }
    // The last pass's six twiddle rows (block b of span 4: its own twiddle
    // and those of its two halves), each contiguous over the blocks.
    const uint64_t quarter = N / 4;
    m_last = LFFTAllocAligned(6 * quarter + 1, m_blocks[4]);
    if (!m_last) {
        m_size = 0;
        return;
    }
    for (uint64_t b = 0; b < quarter; ++b) {
        m_last[b] = twiddle[2 * b];
        m_last[quarter + b] = twiddle[2 * b + 1];
        m_last[2 * quarter + b] = twiddle[4 * b];
        m_last[3 * quarter + b] = twiddle[4 * b + 1];
        m_last[4 * quarter + b] = twiddle[4 * b + 2];
        m_last[5 * quarter + b] = twiddle[4 * b + 3];
    }
    // Set last: the transforms test m_bitReverse, so it must not be set before every table is
    // complete.
    m_bitReverse = reverse;
}

LFFT::~LFFT()
{
    for (void* block : m_blocks)
        std::free(block);
}

namespace {

// v times the twiddle (c, s): e^(-i theta) forward; the inverse passes -s.
struct LFFTC {
    double re, im;
};

inline LFFTC LFFTTurn(double vr, double vi, double c, double s) { return {vr * c + vi * s, vi * c - vr * s}; }

typedef double LFFTV4 __attribute__((vector_size(32)));
typedef long long LFFTI4 __attribute__((vector_size(32)));

// Inlining must be forced: code inlined into the AVX2 function is compiled for AVX2, while a
// separate copy would be built for the baseline processor.
#define LFFT_INLINE __attribute__((always_inline)) inline
#if defined(__clang__)
#define LFFT_SHUFFLE(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
// The undefined-behaviour checks on every access leave such a loop nothing
// to vectorise: there the request would only fail.
#if __has_feature(undefined_behavior_sanitizer)
#define LFFT_IVDEP
#else
#define LFFT_IVDEP _Pragma("clang loop vectorize(assume_safety)")
#endif
#else
#define LFFT_SHUFFLE(a, b, i, j, k, l) __builtin_shuffle(a, b, LFFTI4{i, j, k, l})
#define LFFT_IVDEP _Pragma("GCC ivdep")
#endif

// Copied by memcpy since p need not have the 32-byte alignment that LFFTV4 asks for; the tables
// here are aligned to 16 bytes only.
LFFT_INLINE void LFFTLoad(const double* p, LFFTV4& v) { __builtin_memcpy(&v, p, sizeof(v)); }

// Rows of four consecutive 4-point blocks become their columns.
LFFT_INLINE void LFFTTranspose(LFFTV4& a, LFFTV4& b, LFFTV4& c, LFFTV4& d)
{
    // With a = a0..a3 and so on, t0 is a0 b0 a2 b2 and t2 is c0 d0 c2 d2; the second step joins
    // their halves into a0 b0 c0 d0 and a2 b2 c2 d2. Doing it twice restores the rows, so
    // LFFTStore4x4 can use it again.
    const LFFTV4 t0 = LFFT_SHUFFLE(a, b, 0, 4, 2, 6);
    const LFFTV4 t1 = LFFT_SHUFFLE(a, b, 1, 5, 3, 7);
    const LFFTV4 t2 = LFFT_SHUFFLE(c, d, 0, 4, 2, 6);
    const LFFTV4 t3 = LFFT_SHUFFLE(c, d, 1, 5, 3, 7);
    a = LFFT_SHUFFLE(t0, t2, 0, 1, 4, 5);
    b = LFFT_SHUFFLE(t1, t3, 0, 1, 4, 5);
    c = LFFT_SHUFFLE(t0, t2, 2, 3, 6, 7);
    d = LFFT_SHUFFLE(t1, t3, 2, 3, 6, 7);
}

LFFT_INLINE void LFFTLoad4x4(const double* p, LFFTV4& a, LFFTV4& b, LFFTV4& c, LFFTV4& d)
{
    LFFTLoad(p, a);
    LFFTLoad(p + 4, b);
    LFFTLoad(p + 8, c);
    LFFTLoad(p + 12, d);
    LFFTTranspose(a, b, c, d);
}

LFFT_INLINE void LFFTStore4x4(double* p, LFFTV4& a, LFFTV4& b, LFFTV4& c, LFFTV4& d)
{
    LFFTTranspose(a, b, c, d);
    __builtin_memcpy(p, &a, sizeof(a));
    __builtin_memcpy(p + 4, &b, sizeof(b));
    __builtin_memcpy(p + 8, &c, sizeof(c));
    __builtin_memcpy(p + 12, &d, sizeof(d));
}

// re and im must be two arrays of N points that do not overlap, as __restrict promises. The
// inverse differs only in the sign of each sine and in leaving out the scaling.
template <bool Inverse>
__attribute__((always_inline)) inline void LFFTRun(double* __restrict re, double* __restrict im, uint64_t N,
                                                   unsigned stages, const uint64_t* __restrict bitReverse,
                                                   const uint32_t* __restrict swaps, uint64_t swapCount,
                                                   const double* __restrict last)
{
    const double sign = Inverse ? -1.0 : 1.0;
    const double* __restrict tw = reinterpret_cast<const double*>(bitReverse + N);

    uint64_t span = N;
    // An odd stage count: one radix-2 stage first (its only twiddle is 1).
    if (stages & 1) {
        // After this the stage count is even and span a power of 4, so the loop below ends exactly
        // at span 4. N = 32 has 5 stages: this one, then two each at spans 16 and 4.
        const uint64_t half = span / 2;
        for (uint64_t k = 0; k < half; ++k) {
            const double ur = re[k], ui = im[k], vr = re[k + half], vi = im[k + half];
            re[k] = ur + vr;
            im[k] = ui + vi;
            re[k + half] = ur - vr;
            im[k + half] = ui - vi;
        }
        span = half;
        --stages;
    }
    // Two radix-2 stages at a time: block b of span S with its twiddle, then
    // its two halves (blocks 2b and 2b + 1 of the next stage) with theirs.
    for (; stages >= 2; stages -= 2) {
        const uint64_t blocks = N / span;
        const uint64_t q = span / 4;
        // Span 4 is reached only in the last pass, where blocks is N / 4, the row length that
        // m_last was built with.
        if (q == 1) {
            // Four blocks at a time: their 16 points transposed so that each
            // vector holds the same point of four blocks.
            const double* c1v = last;
            const double* s1v = last + blocks;
            const double* cav = last + 2 * blocks;
            const double* sav = last + 3 * blocks;
            const double* cbv = last + 4 * blocks;
            const double* sbv = last + 5 * blocks;
            uint64_t b = 0;
            for (; b + 4 <= blocks; b += 4) {
                LFFTV4 r0, r1, r2, r3, m0, m1, m2, m3;
                LFFTLoad4x4(re + 4 * b, r0, r1, r2, r3);
                LFFTLoad4x4(im + 4 * b, m0, m1, m2, m3);
                LFFTV4 c1, s1, ca, sa, cb, sb;
                LFFTLoad(c1v + b, c1);
                LFFTLoad(s1v + b, s1);
                LFFTLoad(cav + b, ca);
                LFFTLoad(sav + b, sa);
                LFFTLoad(cbv + b, cb);
                LFFTLoad(sbv + b, sb);
                s1 *= sign;
                sa *= sign;
                sb *= sign;
                // Points 2 and 3 are turned by the block's own twiddle and combined with points 0
                // and 1; the results are then paired within each half, using ca, sa for the first
                // and cb, sb for the second.
                const LFFTV4 pr = r2 * c1 + m2 * s1, pi = m2 * c1 - r2 * s1;
                const LFFTV4 qr = r3 * c1 + m3 * s1, qi = m3 * c1 - r3 * s1;
                const LFFTV4 y0r = r0 + pr, y0i = m0 + pi, y2r = r0 - pr, y2i = m0 - pi;
                const LFFTV4 y1r = r1 + qr, y1i = m1 + qi, y3r = r1 - qr, y3i = m1 - qi;
                const LFFTV4 ar = y1r * ca + y1i * sa, ai = y1i * ca - y1r * sa;
                const LFFTV4 dr = y3r * cb + y3i * sb, di = y3i * cb - y3r * sb;
                LFFTV4 o0 = y0r + ar, o1 = y0r - ar, o2 = y2r + dr, o3 = y2r - dr;
                LFFTStore4x4(re + 4 * b, o0, o1, o2, o3);
                o0 = y0i + ai;
                o1 = y0i - ai;
                o2 = y2i + di;
                o3 = y2i - di;
                LFFTStore4x4(im + 4 * b, o0, o1, o2, o3);
            }
            // blocks is a power of two, so this runs only for N = 4 and N = 8, with one or two
            // blocks; it does the same sums one block at a time.
            for (; b < blocks; ++b) {
                const double c1 = tw[2 * b], s1 = sign * tw[2 * b + 1];
                const double ca = tw[4 * b], sa = sign * tw[4 * b + 1];
                const double cb = tw[4 * b + 2], sb = sign * tw[4 * b + 3];
                double* r = re + 4 * b;
                double* m = im + 4 * b;
                const LFFTC p = LFFTTurn(r[2], m[2], c1, s1);
                const LFFTC p3 = LFFTTurn(r[3], m[3], c1, s1);
                const double y0r = r[0] + p.re, y0i = m[0] + p.im, y2r = r[0] - p.re, y2i = m[0] - p.im;
                const double y1r = r[1] + p3.re, y1i = m[1] + p3.im, y3r = r[1] - p3.re, y3i = m[1] - p3.im;
                const LFFTC a = LFFTTurn(y1r, y1i, ca, sa);
                const LFFTC d = LFFTTurn(y3r, y3i, cb, sb);
                r[0] = y0r + a.re;
                m[0] = y0i + a.im;
                r[1] = y0r - a.re;
                m[1] = y0i - a.im;
                r[2] = y2r + d.re;
                m[2] = y2i + d.im;
                r[3] = y2r - d.re;
                m[3] = y2i - d.im;
            }
        } else {
            for (uint64_t b = 0; b < blocks; ++b) {
                const double c1 = tw[2 * b], s1 = sign * tw[2 * b + 1];
                const double ca = tw[4 * b], sa = sign * tw[4 * b + 1];
                const double cb = tw[4 * b + 2], sb = sign * tw[4 * b + 3];
                // The four quarters of a block do not overlap, so the loop's iterations are
                // independent; that is what LFFT_IVDEP tells the compiler.
                double* __restrict r0 = re + b * span;
                double* __restrict m0 = im + b * span;
                double* __restrict r1 = r0 + q;
                double* __restrict m1 = m0 + q;
                double* __restrict r2 = r0 + 2 * q;
                double* __restrict m2 = m0 + 2 * q;
                double* __restrict r3 = r0 + 3 * q;
                double* __restrict m3 = m0 + 3 * q;
LFFT_IVDEP
                for (uint64_t k = 0; k < q; ++k) {
                    const double pr = r2[k] * c1 + m2[k] * s1, pi = m2[k] * c1 - r2[k] * s1;
                    const double qr = r3[k] * c1 + m3[k] * s1, qi = m3[k] * c1 - r3[k] * s1;
                    const double y0r = r0[k] + pr, y0i = m0[k] + pi, y2r = r0[k] - pr, y2i = m0[k] - pi;
                    const double y1r = r1[k] + qr, y1i = m1[k] + qi, y3r = r1[k] - qr, y3i = m1[k] - qi;
                    const double ar = y1r * ca + y1i * sa, ai = y1i * ca - y1r * sa;
                    const double dr = y3r * cb + y3i * sb, di = y3i * cb - y3r * sb;
                    r0[k] = y0r + ar;
                    m0[k] = y0i + ai;
                    r1[k] = y0r - ar;
                    m1[k] = y0i - ai;
                    r2[k] = y2r + dr;
                    m2[k] = y2i + di;
                    r3[k] = y2r - dr;
                    m3[k] = y2i - di;
                }
            }
        }
        span /= 4;
    }

    // Same result as swapping where reverse(i) > i while walking i, and
    // scaling each point after its swap test.
    for (uint64_t p = 0; p < swapCount; ++p) {
        const uint32_t i = swaps[2 * p], j = swaps[2 * p + 1];
        const double tr = re[i], ti = im[i];
        re[i] = re[j];
        im[i] = im[j];
        re[j] = tr;
        im[j] = ti;
    }
    if (!Inverse) {
        const double scale = 1.0 / static_cast<double>(N);
        for (uint64_t i = 0; i < N; ++i) {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}

// Built twice, for processors with AVX2 and for all others, and picked on
// the first call: a loader-resolved choice would run before the sanitizers'
// runtimes are up.
typedef void (*LFFTPass)(double*, double*, uint64_t, unsigned, const uint64_t*, const uint32_t*, uint64_t,
                         const double*);

template <bool inverse>
__attribute__((target("avx2"))) void LFFTPassAVX2(double* re, double* im, uint64_t N, unsigned stages,
                                                  const uint64_t* reverse, const uint32_t* swaps,
                                                  uint64_t swapCount, const double* last)
{
    LFFTRun<inverse>(re, im, N, stages, reverse, swaps, swapCount, last);
}

template <bool inverse>
void LFFTPassPlain(double* re, double* im, uint64_t N, unsigned stages, const uint64_t* reverse,
                   const uint32_t* swaps, uint64_t swapCount, const double* last)
{
    LFFTRun<inverse>(re, im, N, stages, reverse, swaps, swapCount, last);
}

template <bool inverse>
LFFTPass LFFTChoosePass()
{
    // One static for each direction, set on its first call; C++ makes that initialisation happen
    // once even with several threads.
    static const LFFTPass pass = __builtin_cpu_supports("avx2") ? &LFFTPassAVX2<inverse> : &LFFTPassPlain<inverse>;
    return pass;
}

void LFFTForward(double* re, double* im, uint64_t N, unsigned stages, const uint64_t* reverse,
                 const uint32_t* swaps, uint64_t swapCount, const double* last)
{
    LFFTChoosePass<false>()(re, im, N, stages, reverse, swaps, swapCount, last);
}

void LFFTInverse(double* re, double* im, uint64_t N, unsigned stages, const uint64_t* reverse,
                 const uint32_t* swaps, uint64_t swapCount, const double* last)
{
    LFFTChoosePass<true>()(re, im, N, stages, reverse, swaps, swapCount, last);
}

} // namespace

// Works in place on m_size points in each array. A single point is left as it is, being its own
// transform; missing tables or null pointers also make this a no-op.
void LFFT::DoFFTNoOpt(double* re, double* im) const
{
    if (m_bitReverse && m_size >= 2 && re && im)
        LFFTForward(re, im, m_size, static_cast<unsigned>(m_log2), m_bitReverse, m_swaps, m_swapCount, m_last);
}

void LFFT::DoInverseFFT(double* re, double* im) const
{
    if (m_bitReverse && m_size >= 2 && re && im)
        LFFTInverse(re, im, m_size, static_cast<unsigned>(m_log2), m_bitReverse, m_swaps, m_swapCount, m_last);
}

// m_size is set only when the table exists, because the derived constructors' loops run to m_size
// and write without a further check.
LFFTWindow::LFFTWindow(uint64_t n)
{
    m_table = LFFTAllocAligned(n, m_block);
    if (m_table)
        m_size = n;
}

LFFTWindow::~LFFTWindow() { std::free(m_block); }

// Divides by n, not n - 1, so the table is one period: it starts at 0.08, peaks at 1 for i = n / 2
// and does not repeat the first value at the end.
LHammingWindow::LHammingWindow(uint64_t n) : LFFTWindow(n)
{
    for (uint64_t i = 0; i < m_size; ++i)
        m_table[i] = 0.54 - 0.46 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
}

LHanningWindow::LHanningWindow(uint64_t n) : LFFTWindow(n)
{
    for (uint64_t i = 0; i < m_size; ++i)
        m_table[i] = 0.5 * (1.0 - std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
}

LCosineWindow::LCosineWindow(uint64_t n) : LFFTWindow(n)
{
    // One point: the formula divides by zero; a window of one is flat.
    if (m_size == 1) {
        m_table[0] = 1.0;
        return;
    }
    // Divides by n - 1, so both ends reach 0, up to rounding: n = 3 gives 0, 1, 0.
    for (uint64_t i = 0; i < m_size; ++i)
        m_table[i] = std::cos(M_PI * static_cast<double>(i) / static_cast<double>(n - 1) - M_PI / 2);
}

// Gives both arrays, zeroed, or neither. The old ones are released first, so a failure leaves the
// frame empty rather than with its former contents.
bool LFFTFrame::Allocate(uint64_t n)
{
    Free();
    m_re = LFFTAllocAligned(n, m_reBlock);
    m_im = LFFTAllocAligned(n, m_imBlock);
    if (!m_re || !m_im) {
        Free();
        return false;
    }
    std::memset(m_re, 0, static_cast<size_t>(n) * sizeof(double));
    std::memset(m_im, 0, static_cast<size_t>(n) * sizeof(double));
    m_size = n;
    return true;
}

void LFFTFrame::Free()
{
    std::free(m_reBlock);
    std::free(m_imBlock);
    m_reBlock = m_imBlock = nullptr;
    m_re = m_im = nullptr;
    m_size = 0;
}

// Loads the smallest of n, the frame size and the window size; points beyond that keep their
// values, which are zeros after Allocate.
void LFFTFrame::LoadRealSamples(const float* samples, uint64_t n, const LFFTWindow& window)
{
    if (!IsValid() || !samples || !window.IsValid())
        return;
    if (n > m_size)
        n = m_size;
    if (n > window.GetSize())
        n = window.GetSize();
    const double* w = window.Get();
    for (uint64_t i = 0; i < n; ++i) {
        m_re[i] = static_cast<double>(samples[i]) * w[i];
        m_im[i] = 0;
    }
}

// Reads every stride-th float from offset on: stride 2 and offset 1 take samples 1, 3, 5 and so
// on, the second channel of interleaved stereo. samples must reach index offset + (n - 1) * stride
// for the n left after clamping.
void LFFTFrame::LoadRealSamples(const float* samples, uint64_t n, const LFFTWindow& window, unsigned char stride,
                                unsigned char offset)
{
    if (!IsValid() || !samples || !window.IsValid() || stride == 0)
        return;
    if (n > m_size)
        n = m_size;
    if (n > window.GetSize())
        n = window.GetSize();
    const double* w = window.Get();
    const float* s = samples + offset;
    for (uint64_t i = 0; i < n; ++i) {
        m_re[i] = static_cast<double>(s[i * stride]) * w[i];
        m_im[i] = 0;
    }
}

// The spectrum of a real signal has bin n - k as the conjugate of bin k. For n = 8, bins 5, 6 and
// 7 come from 3, 2 and 1; bins 0 and 4 are left alone.
void LFFTFrame::MirrorTopHalf(uint64_t n)
{
    if (!IsValid())
        return;
    if (n > m_size)
        n = m_size;
    for (uint64_t k = n / 2 + 1; k < n; ++k) {
        m_re[k] = m_re[n - k];
        m_im[k] = -m_im[n - k];
    }
}
