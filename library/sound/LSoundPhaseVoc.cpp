/*
 * Changes the speed of a sound but not its pitch: frames are taken m_ha input frames apart and
 * laid down m_hs output frames apart. When Read has used up a hop it calls NextBuffer, which
 * slides the input, transforms each channel, passes the spectrum through Analyse and one of the
 * two Lock methods, and transforms it back. Read then crossfades the channel's two latest frames.
 * The spectral arrays are shared by the channels, so one channel must be finished before the next
 * begins, while Chan holds what lasts from frame to frame. Restart refills the input on the first
 * Read and after a Seek.
 */
#include "library/sound/LSoundPhaseVoc.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/sound/LSoundSpeed.h"

namespace {

// The principal value in [-pi, pi), as fmod(x + pi, 2 pi) shifted back
// would give it, without the cost of fmod on every bin of every frame.
double VocPrinc(double x)
{
    // Takes off whole turns: x = 4 gives floor(7.14 / 6.28) = 1 turn and so about -2.28.
    const double r = x - 2.0 * M_PI * std::floor((x + M_PI) / (2.0 * M_PI));
    // Rounding in the division can leave r just outside the interval, so one more turn is added or
    // removed.
    return r >= M_PI ? r - 2.0 * M_PI : (r < -M_PI ? r + 2.0 * M_PI : r);
}

long long VocRoundHalfAway(double x) { return static_cast<long long>(x < 0 ? x - 0.5 : x + 0.5); }

// Swaps the two halves of n values: the frame's centre moves to index 0.
void VocSwapHalves(double* x, long long n)
{
    const long long h = n / 2;
    for (long long i = 0; i < h; ++i) {
        const double t = x[i];
        x[i] = x[i + h];
        x[i + h] = t;
    }
}

// The trailing () clears the elements. A size of zero still yields one element, so null means only
// that memory ran out.
template <class T>
T* VocZeroed(long long n)
{
    return new (std::nothrow) T[n > 0 ? n : 1]();
}

} // namespace

// A bin is a peak when the magnitude rises into it and falls after it; a top of two equal bins
// counts as its second bin. Bins 0 and n - 1 are never reported. For magnitudes 0, 4, 2 the test
// at i = 2 sees a fall after a rise, 20 log10(2 / 4) rounds to -6, and with a threshold of -40 bin
// 1 is stored.
void FindPeaks(const LArray<double>& magnitudes, int n, LArray<int>& peaks, int& count, LdB<signed char> threshold)
{
    count = 0;
    const double* M = magnitudes.Get();
    int* out = peaks.Get();
    if (!M || !out || n < 3)
        return;
    double largest = 0;
    for (int i = 0; i < n; ++i)
        if (M[i] > largest)
            largest = M[i];
    if (largest <= 0)
        return;
    // d[i] = M[i] - M[i - 1], d[0] = 0.
    auto d = [M](int i) { return i == 0 ? 0.0 : M[i] - M[i - 1]; };
    for (int i = 2; i < n; ++i) {
        const double di = d(i), d1 = d(i - 1);
        if (di < 0 && (d1 > 0 || (d1 == 0 && d(i - 2) > 0))) {
            // The level of the bin after the candidate.
            const double ratio = M[i] / largest;
            long long level = ratio > 0 ? VocRoundHalfAway(20.0 * std::log10(ratio)) : -127;
            if (level > 127)
                level = 127;
            if (level < -126)
                level = -127;
            if (level > threshold.Get())
                out[count++] = i - 1;
        }
    }
}

// Steps are measured on the raw input while offset gathers whole turns: 3.0 followed by -3.0 is a
// step of -6.0, so offset becomes 6.28 and the second value 3.28. LockVertical runs this across
// the bins of one frame, not across time.
void UnwrapPhase(const LArray<double>& phases, LArray<double>& unwrapped, int n)
{
    const double* p = phases.Get();
    double* u = unwrapped.Get();
    if (!p || !u || n <= 0)
        return;
    u[0] = p[0];
    double offset = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const double step = p[i + 1] - p[i];
        if (step > M_PI)
            offset -= 2.0 * M_PI;
        else if (step < -M_PI)
            offset += 2.0 * M_PI;
        u[i + 1] = p[i + 1] + offset;
    }
}

LSRCPhaseVoc::Chan::~Chan()
{
    delete[] previousPhase;
    delete[] synthesisPhase;
    delete[] previousPeaks;
    delete[] previousMap;
    delete[] transient;
    delete[] previousFrequency;
    delete[] previousMagnitude;
}

// Call once per Chan, since the pointers are overwritten without being freed. After a failure the
// arrays already obtained stay for the destructor.
bool LSRCPhaseVoc::Chan::Allocate(long long n)
{
    const long long h = n / 2;
    previousPhase = VocZeroed<double>(h);
    synthesisPhase = VocZeroed<double>(h);
    previousPeaks = VocZeroed<int>(h);
    previousMap = VocZeroed<int>(h);
    transient = VocZeroed<unsigned char>(h);
    previousFrequency = VocZeroed<double>(h);
    previousMagnitude = VocZeroed<double>(h);
    return frames[0].Allocate(n) && frames[1].Allocate(n) && previousPhase && synthesisPhase && previousPeaks &&
           previousMap && transient && previousFrequency && previousMagnitude;
}

LSRCPhaseVoc::LSRCPhaseVoc(LSoundSource& input, double factor, bool outputTime, int hopShift)
    : LSoundProcessBase(input), m_factor(factor), m_outputTime(outputTime)
{
    const int rate = m_source.IsErrorSource() ? 44100 : m_source->GetSampleRate();
    // Aims for three quarters of 1/32 second and takes the next power of two: 44100 gives 1378 -
    // 344 = 1034, hence k = 11 and a frame of 2048.
    const long long wanted = rate / 32 - (rate / 32) / 4;
    unsigned k = 3;
    while (k < 20 && (1LL << k) < wanted)
        ++k;
    m_n = 1LL << k;
    // Shifts outside 1 to 7 fall back to 3, so 2048 gives a hop of 256; at a factor of 1.5 the
    // analysis hop is then 384.
    m_hs = m_n >> (hopShift > 0 && hopShift < 8 ? hopShift : 3);
    // A hop that rounds to nothing would stall the input and divide the
    // instantaneous frequency by zero.
    m_ha = VocRoundHalfAway(static_cast<double>(m_hs) * factor);
    if (m_ha < 1)
        m_ha = 1;
    if (m_ha > 64 * m_n)
        m_ha = 64 * m_n;
    m_gain = 1.0 / std::sqrt(2.0 * static_cast<double>(m_n) / static_cast<double>(m_ha)) + 1.2;
    const float peak = m_source->GetMaxMagnitude();
    SetMaxMagnitude(peak < 8 ? 2 * peak : kLSoundPeakUnknown);

    const unsigned char ch = GetChannels();
    m_capacity = 5LL * rate;
    if (m_capacity < 2 * m_n + m_ha)
        m_capacity = 2 * m_n + m_ha;
    m_fft = new (std::nothrow) LFFT(k);
    m_window = new (std::nothrow) LHanningWindow(static_cast<uint64_t>(m_n));
    m_timeWindow = VocZeroed<double>(m_n);
    m_input = VocZeroed<float>(m_capacity * ch);
    const long long h = m_n / 2;
    bool ok = m_fft && m_fft->IsValid() && m_window && m_window->IsValid() && m_timeWindow && m_input &&
              m_magnitude.SetArrayCapacity(h) && m_phase.SetArrayCapacity(h) && m_frequency.SetArrayCapacity(h) &&
              m_unwrapped.SetArrayCapacity(h) && m_peaks.SetArrayCapacity(h) && m_regionStart.SetArrayCapacity(h + 1) &&
              m_map.SetArrayCapacity(h) && m_centroid.SetArrayCapacity(h) && m_timeFrame.Allocate(m_n);
    if (ok) {
        m_chans = new (std::nothrow) Chan[ch];
        ok = m_chans != nullptr;
        for (unsigned c = 0; ok && c < ch; ++c)
            ok = m_chans[c].Allocate(m_n);
    }
    // A null m_input marks the failed construction: Read, Restart and NextBuffer test it before
    // using any other buffer. The destructor frees the rest.
    if (!ok) {
        delete[] m_input;
        m_input = nullptr;
        SetError(kLSoundErrorMemory);
        return;
    }
    for (long long j = 0; j < m_n; ++j)
        m_timeWindow[j] = static_cast<double>(j) * (*m_window)[j];
}

LSRCPhaseVoc::~LSRCPhaseVoc()
{
    delete m_fft;
    delete m_window;
    delete[] m_timeWindow;
    delete[] m_input;
    delete[] m_chans;
}

void LSRCPhaseVoc::ReadInput(long long frame, long long frames)
{
    const unsigned char ch = GetChannels();
    while (frames > 0) {
        const long long n = frames < kLSoundBlockFrames ? frames : kLSoundBlockFrames;
        m_source->Read(m_input + frame * ch, n);
        frame += n;
        frames -= n;
    }
}

// Gives radians per sample. A tone at the bin's centre gains ha * omega over one hop; whatever is
// left, wrapped to half a turn either way, is its deviation. For bin 8 of 2048 and a hop of 256
// the expected gain is 6.283, so a phase difference of 0.256 yields 0.0245 + 0.256 / 256 = 0.0255.
double LSRCPhaseVoc::InstantFrequency(double phase, double previous, long long bin) const
{
    const double omega = 2.0 * M_PI * static_cast<double>(bin) / static_cast<double>(m_n);
    const double ha = static_cast<double>(m_ha);
    return VocPrinc(phase - previous - ha * omega) / ha + omega;
}

// While the hop is below half a frame, the first transformed frame is centred on the source's
// position P0, with silence where the source has no past. For frames of 2048 and a hop of 384,
// buffer frames 0 to 1407 hold history, 1408 to 2047 the D = 640 frames from P0 on, and NextBuffer
// reads 384 more.
void LSRCPhaseVoc::Restart()
{
    m_restartPending = false;
    if (!m_input)
        return;
    const unsigned char ch = GetChannels();
    const long long h = m_n / 2;
    // Starting at the frame centre makes the next Read fetch a second frame before it crossfades.
    m_cursor = h;
    m_frameStart = 0;
    std::memset(m_input + m_ha * ch, 0, static_cast<size_t>(h + 1) * ch * sizeof(float));
    const long long D = h - m_ha;
    if (D > 0) {
        const long long P0 = m_source->GetPositionSample();
        const long long history = h + m_ha;
        if (P0 >= history) {
            m_source->Seek(P0 - history);
            ReadInput(0, history);
        } else if (P0 > 0) {
            m_source->Seek(0);
            ReadInput(history - P0, P0);
        }
        ReadInput(history, D);
    }
    NextBuffer();
    m_readAhead = h;
}

void LSRCPhaseVoc::Analyse(Chan& chan, LFFTFrame& frame)
{
    const long long h = m_n / 2;
    double* M = m_magnitude.Get();
    double* phi = m_phase.Get();
    const double* re = frame.Re();
    const double* im = frame.Im();
    for (long long k = 0; k < h; ++k) {
        M[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        phi[k] = std::atan2(im[k], re[k]);
    }
    FindPeaks(m_magnitude, static_cast<int>(h), m_peaks, m_peakCount, LdB<signed char>(-40));
    FindRegions(chan);
}

// Divides bins 1 to h - 1 among the peaks; region i runs from start[i] up to, but not including,
// start[i + 1]. A border falls on the first bin whose frequency is at least as near to the next
// peak's: between peaks at 0.030 and 0.060, a bin at 0.044 stays and one at 0.046 opens the new
// region. Must run before a Lock method overwrites the previous phases.
void LSRCPhaseVoc::FindRegions(const Chan& chan)
{
    const long long h = m_n / 2;
    double* w = m_frequency.Get();
    const double* phi = m_phase.Get();
    for (long long k = 0; k < h; ++k)
        w[k] = InstantFrequency(phi[k], chan.previousPhase[k], k);
    int* start = m_regionStart.Get();
    const int* P = m_peaks.Get();
    const int count = m_peakCount;
    start[0] = 1;
    for (int i = 0; i + 1 < count; ++i) {
        int s = P[i + 1];
        for (int k = P[i] + 1; k <= P[i + 1]; ++k) {
            if (std::fabs(w[k] - w[P[i + 1]]) <= std::fabs(w[k] - w[P[i]])) {
                s = k;
                break;
            }
        }
        start[i + 1] = s;
    }
    // With no peak or just one, a single region spans the bins, so start[1] is filled even for a
    // count of 0.
    start[count < 2 ? 1 : count] = static_cast<int>(h);
    int* map = m_map.Get();
    map[0] = 0;
    const int regions = count > 0 ? count : 1;
    for (int i = 0; i < regions; ++i)
        for (int k = start[i]; k < start[i + 1] && k < h; ++k)
            map[k] = i;
}

// For frames without peaks: each bin advances its own output phase by hs times its own frequency
// and keeps its magnitude. Bin 0 is left as it is, here and in LockVertical.
void LSRCPhaseVoc::LockHorizontal(Chan& chan, LFFTFrame& frame)
{
    const long long h = m_n / 2;
    const double* M = m_magnitude.Get();
    const double* phi = m_phase.Get();
    const double* w = m_frequency.Get();
    double* re = frame.Re();
    double* im = frame.Im();
    for (long long k = 1; k < h; ++k) {
        chan.synthesisPhase[k] += static_cast<double>(m_hs) * w[k];
        re[k] = M[k] * std::cos(chan.synthesisPhase[k]);
        im[k] = M[k] * std::sin(chan.synthesisPhase[k]);
        chan.previousPhase[k] = phi[k];
    }
}

// Each peak continues the output phase of the previous frame's peak whose region held its bin. The
// bins around it follow at their measured phase distance from the peak, scaled by beta, so a
// region moves as one.
void LSRCPhaseVoc::LockVertical(Chan& chan, LFFTFrame& frame)
{
    const long long h = m_n / 2;
    const int count = m_peakCount;
    const int* peaks = m_peaks.Get();
    const int* start = m_regionStart.Get();
    const int* map = m_map.Get();
    const double* M = m_magnitude.Get();
    const double* phi = m_phase.Get();
    double* re = frame.Re();
    double* im = frame.Im();

    // Time centroid of every region: late energy marks an onset.
    const double* Yr = m_timeFrame.Re();
    const double* Yi = m_timeFrame.Im();
    double* T = m_centroid.Get();
    // A click at sample 1536 of 2048 makes the time-weighted spectrum 1536 times the plain one, so
    // T = 0.75, which passes the onset limit of 0.7. This loop needs the measured spectrum in re
    // and im, so it comes before the one that overwrites them.
    for (int i = 0; i < count; ++i) {
        double cross = 0, energy = 0;
        for (int k = start[i]; k < start[i + 1] && k < h; ++k) {
            cross += Yr[k] * re[k] + Yi[k] * im[k];
            energy += re[k] * re[k] + im[k] * im[k];
        }
        T[i] = energy > 0 ? cross / (static_cast<double>(m_n) * energy) : 0.5;
    }

    // No usable peak list exists yet; adopting the current one makes each peak its own
    // predecessor.
    if (chan.reinitialise) {
        std::memcpy(chan.previousPeaks, peaks, static_cast<size_t>(count) * sizeof(int));
        chan.previousCount = count;
        std::memcpy(chan.previousMap, map, static_cast<size_t>(h) * sizeof(int));
        chan.reinitialise = false;
    }
    UnwrapPhase(m_phase, m_unwrapped, static_cast<int>(h));
    const double* U = m_unwrapped.Get();
    // Equal hops give 1; hops of 256 and 384 give 0.667 / 3 + 0.667 = 0.889.
    const double beta = (static_cast<double>(m_hs) / static_cast<double>(m_ha)) / 3.0 + 2.0 / 3.0;
    const double hs = static_cast<double>(m_hs);
    for (int i = 0; i < count; ++i) {
        const int P = peaks[i];
        int region = chan.previousMap[P];
        if (region < 0 || region >= chan.previousCount)
            region = chan.previousCount > 0 ? chan.previousCount - 1 : 0;
        const int Q = chan.previousCount > 0 ? chan.previousPeaks[region] : P;
        const double f = InstantFrequency(phi[P], chan.previousPhase[Q], P);
        const double theta = hs * f + chan.synthesisPhase[Q];
        const bool onset = T[i] > 0.7;
        if (onset)
            chan.transient[P] = 1;
        for (int k = start[i]; k < start[i + 1] && k < h; ++k) {
            double psi, magnitude;
            // The attack still lies late in the frame, so the region carries on with its earlier
            // frequency and magnitude until a later frame has it nearer the centre.
            if (onset) {
                psi = chan.previousFrequency[k] * hs + chan.synthesisPhase[k];
                magnitude = chan.previousMagnitude[k];
            } else {
                psi = beta * (U[k] - U[P]) + theta;
                magnitude = M[k];
            }
            re[k] = magnitude * std::cos(psi);
            im[k] = magnitude * std::sin(psi);
            chan.synthesisPhase[k] = psi;
            chan.previousPhase[k] = phi[k];
            chan.previousFrequency[k] = f;
            chan.previousMagnitude[k] = M[k];
        }
        // Clearing both phases once the onset has passed lets the next frame derive its output
        // phase from the measured phase alone, not from the sound before the attack.
        if (!onset && chan.transient[Q]) {
            for (int k = start[i]; k < start[i + 1] && k < h; ++k) {
                chan.synthesisPhase[k] = 0;
                chan.previousPhase[k] = 0;
            }
            chan.transient[Q] = 0;
        }
    }
    std::memcpy(chan.previousPeaks, peaks, static_cast<size_t>(count) * sizeof(int));
    chan.previousCount = count;
    std::memcpy(chan.previousMap, map, static_cast<size_t>(h) * sizeof(int));
}

void LSRCPhaseVoc::NextBuffer()
{
    if (!m_input)
        return;
    const unsigned char ch = GetChannels();
    m_frameStart += m_ha;
    // Only the n - ha frames that overlap the coming window are moved; the hop missing at its end
    // is read next.
    if (m_frameStart + m_n > m_capacity) {
        std::memmove(m_input, m_input + m_frameStart * ch, static_cast<size_t>(m_n - m_ha) * ch * sizeof(float));
        m_frameStart = 0;
    }
    ReadInput(m_frameStart + m_n - m_ha, m_ha);
    const float* samples = m_input + m_frameStart * ch;
    const double* w = m_window->Get();
    const double scale = m_gain;
    for (unsigned c = 0; c < ch; ++c) {
        Chan& chan = m_chans[c];
        const int fill = chan.newest == 0 ? 1 : 0;
        LFFTFrame& frame = chan.frames[fill];
        // Both real inputs, the windowed frame and the time-weighted one
        // for the centroid, go through one complex transform: the first as
        // its real part, the second as its imaginary part.
        double* xr = frame.Re();
        double* xi = frame.Im();
        for (long long j = 0; j < m_n; ++j) {
            const double x = static_cast<double>(samples[j * ch + c]);
            xr[j] = x * w[j];
            xi[j] = x * m_timeWindow[j];
        }
        VocSwapHalves(xr, m_n);
        VocSwapHalves(xi, m_n);
        m_fft->DoFFT(xr, xi);
        double* yr = m_timeFrame.Re();
        double* yi = m_timeFrame.Im();
        // Real inputs have conjugate-symmetric spectra, so sums and differences of bin k and its
        // mirror n - k separate the two. This works in place because the mirrors lie in the half
        // not yet written, and all four values are read first.
        for (long long k = 0; k <= m_n / 2; ++k) {
            const long long mirror = k == 0 ? 0 : m_n - k;
            const double zr = xr[k], zi = xi[k], wr = xr[mirror], wi = xi[mirror];
            xr[k] = 0.5 * (zr + wr);
            xi[k] = 0.5 * (zi - wi);
            yr[k] = 0.5 * (zi + wi);
            yi[k] = -0.5 * (zr - wr);
        }
        Analyse(chan, frame);
        if (m_peakCount == 0) {
            LockHorizontal(chan, frame);
            // The stored peaks and map now belong to an earlier frame, so LockVertical must not
            // look them up next time.
            chan.reinitialise = true;
        } else {
            LockVertical(chan, frame);
        }
        // Only bins up to n / 2 were separated and edited; those above still hold the packed
        // transform and must be replaced before the inverse.
        frame.MirrorTopHalf(static_cast<uint64_t>(m_n));
        m_fft->DoInverseFFT(frame.Re(), frame.Im());
        double* re = frame.Re();
        VocSwapHalves(re, m_n);
        for (long long j = 0; j < m_n; ++j)
            re[j] *= w[j] * scale;
        chan.older = chan.newest;
        chan.newest = fill;
    }
}

void LSRCPhaseVoc::Read(float* buffer, long long frames)
{
    if (!buffer)
        return;
    if (m_restartPending)
        Restart();
    if (frames <= 0)
        return;
    if (!m_input) {
        LSoundClear(buffer, frames, GetChannels());
        return;
    }
    const unsigned char ch = GetChannels();
    const long long h = m_n / 2;
    const double hs = static_cast<double>(m_hs);
    while (frames > 0) {
        if (m_cursor >= h) {
            NextBuffer();
            m_cursor -= m_hs;
        }
        const long long k = h - m_cursor < frames ? h - m_cursor : frames;
        for (unsigned c = 0; c < ch; ++c) {
            const double* older = m_chans[c].frames[m_chans[c].older].Re();
            const double* newest = m_chans[c].frames[m_chans[c].newest].Re();
            for (long long j = 0; j < k; ++j) {
                // x falls from 1 towards 0 over a hop and the weights add up to 1. With h = 1024
                // and hs = 256 the fade starts at older[1280] and newest[1024], which stand for
                // the same output time.
                const double x = static_cast<double>(h - m_cursor - j) / hs;
                buffer[j * ch + c] =
                    static_cast<float>(x * older[m_cursor + 2 * m_hs + j] + (1.0 - x) * newest[m_cursor + m_hs + j]);
            }
        }
        m_cursor += k;
        buffer += k * ch;
        frames -= k;
    }
}

void LSRCPhaseVoc::Seek(long long frame)
{
    // The rounded hops give the ratio really played: at 384 and 256, output frame 1000 is input
    // frame 1500. The 128-bit product keeps large positions from overflowing.
    if (m_outputTime)
        m_source->Seek(static_cast<long long>(static_cast<__int128>(frame) * m_ha / m_hs));
    else
        m_source->Seek(frame);
    Restart();
}

// The source runs h frames ahead of what is heard, and that lead is taken off. In output time the
// cursor adds the progress within the hop: started at 0 with h = 1024 and a factor of 1.5, after k
// frames the source is at 1408, giving 938 - 682 - 1024 + 768 + k = k.
long long LSRCPhaseVoc::GetPositionSample() const
{
    const long long P = m_source->GetPositionSample();
    const long long h = m_n / 2;
    long long p;
    if (m_outputTime) {
        if (std::fabs(m_factor) <= 2.2e-16)
            return 0;
        p = static_cast<long long>(static_cast<double>(P) / m_factor) +
            static_cast<long long>(-static_cast<double>(h) / m_factor) - h + m_cursor;
    } else {
        p = P - h;
    }
    return p < 0 ? 0 : p;
}

long long LSRCPhaseVoc::GetEndSample() const
{
    if (!m_outputTime)
        return m_source->GetEndSample();
    if (std::fabs(m_factor) <= 2.2e-16)
        return 0;
    return static_cast<long long>(static_cast<double>(m_source->GetEndSample()) / m_factor);
}

// Turns a lag in output frames into input frames before passing it on: 300 becomes 450 at a factor
// of 1.5. In output time positions already count output frames, so the message is refused and the
// value left alone.
bool LSRCPhaseVoc::ControlMessage(int code, long* value)
{
    if (code != kLSoundControlUpstreamOffset || m_outputTime || !value)
        return false;
    *value = static_cast<long>(static_cast<double>(*value) * m_factor);
    m_source->ControlMessage(code, value);
    return true;
}

LSoundSource LSPPhaseVoc::OpenSource(LSoundSource& input)
{
    LSoundSource source = input;
    double factor = m_factor;
    if (factor < 0) {
        LSPReverse reverse;
        source = reverse.OpenSource(source);
        factor = -factor;
    }
    // At 8 the analysis hop equals the frame length; beyond that, input between frames would be
    // skipped.
    if (factor > 8) {
        LSPSpeed speed(factor, 1.0, LSoundTime(0), m_outputTime);
        return speed.OpenSource(source);
    }
    return LSoundSource(new (std::nothrow) LSRCPhaseVoc(source, factor, m_outputTime, 3));
}
