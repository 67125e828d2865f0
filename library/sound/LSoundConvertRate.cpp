/*
 * Resamples a source by a rational ratio with a 63-tap windowed-sinc filter. LConvertRateBase
 * reduces the two rates to n phases and a step s and builds one row of taps per phase;
 * LSRCConvertRate slides a window over buffered input and applies the row for the current phase to
 * each output frame. Its window start, phase and fill count together define the position, so Read,
 * Refill, Seek and GetPositionSample must agree on them. LSPConvertRate chains several converters
 * for steep down-conversions.
 */
#include "library/sound/LSoundConvertRate.h"

#include <cmath>
#include <cstring>

#include "library/core/LMemory.h"

namespace {

// Rounds toward minus infinity where C++ division rounds toward zero: -7 / 2 gives -4, and
// FloorMod then gives 1. Positions before frame 0 thus map evenly.
long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

long long FloorMod(long long a, long long b) { return a - FloorDiv(a, b) * b; }

long long Gcd(long long a, long long b)
{
    while (b) {
        const long long t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// I0 by its first seven series terms.
double RateBesselI0(double x)
{
    const double x2 = x * x;
    // The factors are 1 / (2k)^2 for k = 1 to 6, so each term follows from the one before it
    // without factorials.
    static const double factors[6] = {0.25, 0.0625, 1.0 / 36.0, 0.015625, 1.0 / 100.0, 1.0 / 144.0};
    double term = 1.0;
    double sum = 1.0;
    for (double f : factors) {
        term *= x2 * f;
        sum += term;
    }
    return sum;
}

bool RateInRange(int rate) { return rate >= kLSoundRateMin && rate <= kLSoundRateMax; }

} // namespace

bool LConvertRateBase::ComputeRatio(int inputRate, int outputRate, int& n, int& s)
{
    if (!RateInRange(inputRate) || !RateInRange(outputRate))
        return false;
    const long long a = inputRate;
    const long long b = outputRate;
    // The smallest n >= 2 with n * (a mod b) a multiple of b is b over the
    // common divisor: found directly, so no rate makes the search long.
    n = a % b == 0 ? 1 : static_cast<int>(b / Gcd(a % b, b));
    // Exact, because n cancels the remainder. 44100 to 48000 has the common divisor 300, so n =
    // 160 and s = 147; 96000 to 48000 gives n = 1 and s = 2.
    const long long step = a * n / b;
    s = step < 2 ? 1 : static_cast<int>(step);
    return true;
}

unsigned char LConvertRateBase::Init(int inputRate, int outputRate)
{
    // The old table goes first, so after a failure HasTable() is false and Read does nothing.
    delete[] m_coefficients;
    m_coefficients = nullptr;
    if (!ComputeRatio(inputRate, outputRate, m_n, m_s)) {
        m_n = 1;
        m_s = 1;
        return kLSoundErrorFormat;
    }
    // The table grows with n: 44101 to 48000 share no divisor, so 48,000 rows of 63 floats take
    // about 12 MB.
    m_coefficients = LMemoryLargeArrayNew<float>(static_cast<uint64_t>(m_n) * kLSoundRateTaps);
    if (!m_coefficients)
        return kLSoundErrorMemory;
    double f, beta;
    if (outputRate > inputRate) {
        f = 0.975;
        beta = 5.6;
    } else {
        // The cutoff is a fraction of half the input rate, set a little below the output's share:
        // 48000 to 44100 gives 0.91875 - 0.046875 = 0.871875. It would turn negative for very
        // steep ratios, which the stages of LSPConvertRate avoid.
        f = static_cast<double>(outputRate) / inputRate - 0.046875;
        beta = 4.538;
    }
    const int m = kLSoundRateTaps / 2;
    const double half = m + 1;
    const double i0beta = RateBesselI0(beta);
    for (int p = 0; p < m_n; ++p) {
        float* row = m_coefficients + static_cast<long long>(p) * kLSoundRateTaps;
        for (int j = 0; j < kLSoundRateTaps; ++j) {
            // Distance of tap j from the output instant, in input frames. It stays strictly
            // between -32 and 32, so the square root below has a positive argument.
            const double t = j - m - static_cast<double>(p) / m_n;
            // The limit of the sinc at its centre, where the formula would divide 0 by 0; met only
            // in row 0 at tap 31.
            if (t == 0.0) {
                row[j] = static_cast<float>(f);
                continue;
            }
            const double x = M_PI * f * t;
            const double w = RateBesselI0(beta * std::sqrt(1.0 - t * t / (half * half))) / i0beta;
            row[j] = static_cast<float>(f * std::sin(x) / x * w);
        }
    }
    return 0;
}

LSRCConvertRate::LSRCConvertRate(LSoundSource& source, int rate, bool, bool) : LSoundProcessBase(source)
{
    const int outputRate = rate <= 0 ? 44100 : rate;
    const unsigned char core = m_rate.Init(m_source->GetSampleRate(), outputRate);
    SetSampleRate(rate);
    // The filter's negative lobes can push the output above the input's peak, so the stated
    // maximum is raised.
    if (GetMaxMagnitude() <= 8.0f)
        SetMaxMagnitude(GetMaxMagnitude() * 2.0f);
    if (core != 0) {
        SetError(core);
        return;
    }
    const uint64_t floats = static_cast<uint64_t>(GetChannels()) * (kBufferFrames + kHistory);
    // The allocator refuses what memory cannot spare instead of failing
    // later; a refusal leaves the converter silent with error 9.
    m_input = LMemoryLargeArrayNew<float>(floats);
    if (!m_input) {
        SetError(kLSoundErrorMemory);
        return;
    }
    // The zeros are the history before the first source frame. The window starts at 32 and the
    // first read lands at frame 63, which puts tap 31 exactly on that source frame.
    std::memset(m_input, 0, floats * sizeof(float));
}

LSRCConvertRate::~LSRCConvertRate() { delete[] m_input; }

void LSRCConvertRate::Refill()
{
    const unsigned ch = GetChannels();
    // Keeps the 63 frames from m_fill on and moves them to the front. Read calls this only once
    // the window start has reached m_fill, so nothing still needed is lost. Lowering both counters
    // by the same amount leaves the position unchanged.
    if (m_fill >= kCompactAt) {
        std::memmove(m_input, m_input + m_fill * ch, kHistory * ch * sizeof(float));
        m_windowStart -= m_fill;
        m_fill = 0;
    }
    long long count = kBufferFrames - m_fill;
    if (count > kLSoundBlockFrames)
        count = kLSoundBlockFrames;
    m_source->Read(m_input + (kHistory + m_fill) * ch, count);
    m_fill += count;
}

void LSRCConvertRate::Read(float* buffer, long long frames)
{
    if (!buffer || !m_input || !m_rate.HasTable())
        return;
    const long long n = m_rate.GetPhases();
    const long long s = m_rate.GetStep();
    const unsigned ch = GetChannels();
    for (long long k = 0; k < frames; ++k) {
        // Whole input frames held in the phase move the window; the remainder picks the row. The
        // step added after the last frame stays in m_phase until the next call.
        m_windowStart += m_phase / n;
        m_phase %= n;
        // A window spans 63 frames and the data ends at 63 + m_fill, so it is covered while its
        // start is below m_fill. The input pointer is taken afterwards because Refill may shift
        // the buffer.
        while (m_windowStart >= m_fill)
            Refill();
        const float* __restrict c = m_rate.GetRow(m_phase);
        const float* __restrict in = m_input + m_windowStart * ch;
        float* out = buffer + k * ch;
        if (ch == 1) {
            float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            int j = 0;
            for (; j + 4 <= kLSoundRateTaps; j += 4) {
                a0 += c[j] * in[j];
                a1 += c[j + 1] * in[j + 1];
                a2 += c[j + 2] * in[j + 2];
                a3 += c[j + 3] * in[j + 3];
            }
            for (; j < kLSoundRateTaps; ++j)
                a0 += c[j] * in[j];
            out[0] = (a0 + a1) + (a2 + a3);
        } else if (ch == 2) {
            float l0 = 0, r0 = 0, l1 = 0, r1 = 0;
            int j = 0;
            for (; j + 2 <= kLSoundRateTaps; j += 2) {
                l0 += c[j] * in[2 * j];
                r0 += c[j] * in[2 * j + 1];
                l1 += c[j + 1] * in[2 * j + 2];
                r1 += c[j + 1] * in[2 * j + 3];
            }
            for (; j < kLSoundRateTaps; ++j) {
                l0 += c[j] * in[2 * j];
                r0 += c[j] * in[2 * j + 1];
            }
            out[0] = l0 + l1;
            out[1] = r0 + r1;
        } else {
            for (unsigned i = 0; i < ch; ++i) {
                float acc = 0;
                for (int j = 0; j < kLSoundRateTaps; ++j)
                    acc += c[j] * in[j * ch + i];
                out[i] = acc;
            }
        }
        m_phase += s;
    }
}

long long LSRCConvertRate::GetPositionSample() const
{
    const long long n = m_rate.GetPhases();
    const long long s = m_rate.GetStep();
    // The input frame under tap 31. Buffered frames that upstream has already delivered are
    // subtracted.
    const long long c = m_source->GetPositionSample() - 32 - m_fill + m_windowStart;
    // This is (c * n + phase) / s, split to keep the products small. With n = 160 and s = 147, c =
    // 918 and phase 120 give output frame 1000.
    return FloorDiv(c, s) * n + FloorDiv(n * FloorMod(c, s) + m_phase, s);
}

long long LSRCConvertRate::GetEndSample() const
{
    const long long n = m_rate.GetPhases();
    const long long s = m_rate.GetStep();
    const long long e = m_source->GetEndSample();
    return FloorDiv(e, s) * n + FloorDiv(n * FloorMod(e, s), s);
}

// Inverse of GetPositionSample: with n = 160 and s = 147, frame 1000 lies at input 918.75, so f =
// 918 and e = 120.
void LSRCConvertRate::Seek(long long frame)
{
    const long long n = m_rate.GetPhases();
    const long long s = m_rate.GetStep();
    const long long f = FloorDiv(frame, n) * s + FloorDiv(s * FloorMod(frame, n), n);
    const long long e = (s * FloorMod(frame, n)) % n;
    if (f >= 31) {
        m_source->Seek(f - 31);
        m_phase = e;
    } else {
        // One frame earlier than the other branch, balanced by the extra n in the phase, which the
        // next Read turns into one window frame.
        m_source->Seek(f - 32);
        m_phase = e + n;
    }
    m_windowStart = 32;
    m_fill = 0;
    // Loads the 31 frames to the left of the centre into 32 .. 62; Refill then continues at 63.
    if (m_input)
        m_source->Read(m_input + 32 * GetChannels(), 31);
}

bool LSRCConvertRate::ControlMessage(int code, long* value)
{
    if (!value)
        return false;
    return m_source->ControlMessage(code, value);
}

// 192000 to 8000 gives 64000, 16000, 8000. A rate is multiplied by at most 4 while below a quarter
// of the source's, so no stage rises above the source. An up-conversion has the single stage of
// the target. The target must be positive, as OpenSource ensures.
int LSPConvertRate::GetStageRates(int sourceRate, int targetRate, int* rates)
{
    // Built from the target up: twice the target first (the classic
    // two-stage form), then four times each, until a stage keeps a quarter
    // of the rate above it.
    int up[16];
    int count = 0;
    long long m = targetRate;
    up[count++] = targetRate;
    long long factor = 2;
    while (count < 16 && m < (sourceRate >> 2)) {
        m *= factor;
        factor = 4;
        up[count++] = static_cast<int>(m);
    }
    for (int i = 0; i < count; ++i)
        rates[i] = up[count - 1 - i];
    return count;
}

LSoundSource LSPConvertRate::OpenSource(LSoundSource& source)
{
    const int target = m_rate;
    // Tested before the error, so a source in error that already has the target rate comes back
    // itself, while at another rate an empty handle is returned.
    if (source->GetSampleRate() == target)
        return source;
    if (source->GetError() != 0)
        return LSoundSource();
    if (target <= 0) {
        return LSoundSource(new LSRCConvertRate(source, target));
    }
    int rates[16];
    const int count = GetStageRates(source->GetSampleRate(), target, rates);
    LSoundSource chain = source;
    for (int i = 0; i < count; ++i)
        chain = LSoundSource(new LSRCConvertRate(chain, rates[i]));
    return chain;
}
