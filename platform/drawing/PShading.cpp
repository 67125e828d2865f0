/*
 * Holds the colour functions, gradients and tiling patterns that drawing code shares by reference
 * count. A function is a caller's callback whose input and output are bounded here; a shading
 * samples it on first demand into a list of colour stops that follow it in straight pieces, and
 * keeps that list. Caller data is given back through its release callback when the object dies, or
 * at once when creation is refused for want of a callback. Shadings and patterns can also carry a
 * backend cache, destroyed on replacement or with its owner.
 */
#include "platform/drawing/PShading.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Half a level of 8 bits: finer differences cannot show.
constexpr double PShadingTolerance = 0.5 / 255.0;
constexpr int PShadingCoarseIntervals = 16;
// A coarse piece of 1/16 can be halved 8 times before it reaches this width, so refining yields at
// most 4096 pieces and its recursion stays shallow.
constexpr double PShadingFinestInterval = 1.0 / 4096.0;

struct PShadingSample {
    double t;
    double c[4];
};

PShadingSample PShadingSampleAt(const PFunction* f, double t)
{
    PShadingSample s;
    s.t = t;
    f->Evaluate(t, s.c);
    return s;
}

bool PShadingCloseToChord(const PShadingSample& a, const PShadingSample& b,
                          const PShadingSample& m)
{
    // The fraction of the way from a to b, so b.t must lie past a.t. With a at t 0 and value 0.2,
    // and b at t 0.5 and value 0.6, a probe at 0.125 gives u = 0.25 and expects 0.3; a sample of
    // 0.31 is off by more than the tolerance of about 0.002 and fails.
    const double u = (m.t - a.t) / (b.t - a.t);
    for (int k = 0; k < 4; ++k)
        if (std::fabs(a.c[k] + (b.c[k] - a.c[k]) * u - m.c[k]) > PShadingTolerance)
            return false;
    return true;
}

// Appends the samples after a up to b, splitting where the function bends
// away from the chord; three probes catch two bends in one piece.
void PShadingRefine(const PFunction* f, const PShadingSample& a, const PShadingSample& b,
                    std::vector<PShadingSample>& out)
{
    const double span = b.t - a.t;
    if (span > PShadingFinestInterval) {
        const PShadingSample q1 = PShadingSampleAt(f, a.t + span * 0.25);
        const PShadingSample m = PShadingSampleAt(f, a.t + span * 0.5);
        const PShadingSample q3 = PShadingSampleAt(f, a.t + span * 0.75);
        if (!PShadingCloseToChord(a, b, q1) || !PShadingCloseToChord(a, b, m) ||
            !PShadingCloseToChord(a, b, q3)) {
            // A call appends only end points, so the halves share m without listing it twice. A
            // jump that the probes see is split down to the finest interval and comes out as a
            // very steep ramp.
            PShadingRefine(f, a, m, out);
            PShadingRefine(f, m, b, out);
            return;
        }
    }
    out.push_back(b);
}

} // namespace

void PFunction::Evaluate(double t, double out[4]) const
{
    const double in = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    // Opaque black stands for whatever components the callback leaves unset.
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
    if (m_evaluate)
        m_evaluate(m_info, &in, out);
    for (int k = 0; k < 4; ++k)
        out[k] = std::isfinite(out[k]) ? std::clamp(out[k], 0.0, 1.0) : 0.0;
}

PFunction::~PFunction()
{
    if (m_release)
        m_release(m_info);
}

PFunction* PFunctionCreate(void* info, PFunctionEvaluateCallback evaluate,
                           PFunctionReleaseCallback release)
{
    if (!evaluate) {
        // The caller has given info up either way, so it is released even though no object comes
        // of it.
        if (release)
            release(info);
        return nullptr;
    }
    return new PFunction(info, evaluate, release);
}

PFunction* PFunctionRetain(PFunction* function)
{
    if (function)
        function->Retain();
    return function;
}

void PFunctionRelease(const PFunction* function)
{
    if (function)
        const_cast<PFunction*>(function)->Release();
}

bool PFunctionEvaluate(const PFunction* function, double t, double out[4])
{
    if (!function || !out)
        return false;
    function->Evaluate(t, out);
    return true;
}

PShading::PShading(bool radial, PPoint start, double startRadius, PPoint end, double endRadius,
                   PFunction* function, bool extend)
    : m_radial(radial), m_start(start), m_end(end), m_startRadius(startRadius),
      m_endRadius(endRadius), m_extend(extend)
{
    m_function.Set(function);
}

PShading::~PShading()
{
    delete[] m_stops;
    if (m_destroyCache)
        m_destroyCache(m_cache);
}

void PShading::SetBackendCache(void* cache, void (*destroy)(void*))
{
    // The old cache goes before the new one is stored, so the new one must not be the cache
    // already held.
    if (m_destroyCache)
        m_destroyCache(m_cache);
    m_cache = cache;
    m_destroyCache = destroy;
}

const PShading::Stop* PShading::GetStops(unsigned long* count) const
{
    // The list belongs to the shading and is built once, so the pointer stays good for the
    // shading's life.
    if (!m_stops) {
        std::vector<PShadingSample> samples;
        const PFunction* f = m_function.Get();
        PShadingSample a = PShadingSampleAt(f, 0.0);
        samples.push_back(a);
        for (int i = 1; i <= PShadingCoarseIntervals; ++i) {
            const PShadingSample b =
                PShadingSampleAt(f, static_cast<double>(i) / PShadingCoarseIntervals);
            PShadingRefine(f, a, b, samples);
            a = b;
        }
        // Keep only the ends of runs that lie on one line; a run is cut
        // after 64 samples so that noisy functions stay cheap.
        std::vector<PShadingSample> kept;
        kept.push_back(samples[0]);
        // Stretches a chord from the anchor until some sample in between strays from it, then
        // keeps the sample before and starts again there. A linear function gives 17 samples and
        // ends with two stops, at t 0 and t 1.
        size_t anchor = 0;
        for (size_t j = 2; j < samples.size(); ++j) {
            bool straight = true;
            for (size_t m = anchor + 1; m < j && straight; ++m)
                straight = PShadingCloseToChord(samples[anchor], samples[j], samples[m]);
            if (!straight || j - anchor > 64) {
                kept.push_back(samples[j - 1]);
                anchor = j - 1;
            }
        }
        // The loop keeps nothing past the last sample but one, so the end at t = 1 is added just
        // once, here.
        kept.push_back(samples.back());
        m_stopCount = kept.size();
        m_stops = new Stop[m_stopCount];
        for (size_t i = 0; i < kept.size(); ++i)
            m_stops[i] = Stop{kept[i].t, kept[i].c[0], kept[i].c[1], kept[i].c[2], kept[i].c[3]};
    }
    if (count)
        *count = m_stopCount;
    return m_stops;
}

PShading* PShadingCreateAxial(PPoint start, PPoint end, PFunction* function, bool extend)
{
    if (!function)
        return nullptr;
    return new PShading(false, start, 0, end, 0, function, extend);
}

PShading* PShadingCreateRadial(PPoint start, double startRadius, PPoint end, double endRadius,
                               PFunction* function, bool extend)
{
    if (!function)
        return nullptr;
    return new PShading(true, start, startRadius, end, endRadius, function, extend);
}

PShading* PShadingRetain(PShading* shading)
{
    if (shading)
        shading->Retain();
    return shading;
}

void PShadingRelease(const PShading* shading)
{
    if (shading)
        const_cast<PShading*>(shading)->Release();
}

void PPattern::DrawCell(PGC* context) const
{
    if (m_draw)
        m_draw(m_info, context);
}

void PPattern::SetBackendCache(void* cache, void (*destroy)(void*))
{
    if (m_destroyCache)
        m_destroyCache(m_cache);
    m_cache = cache;
    m_destroyCache = destroy;
}

PPattern::~PPattern()
{
    // Cache first, info last: info is still there while the backend's cache is taken down.
    if (m_destroyCache)
        m_destroyCache(m_cache);
    if (m_release)
        m_release(m_info);
}

PPattern* PPatternCreate(void* info, PRect bounds, PAffineTransform matrix, double xStep,
                         double yStep, PPatternDrawCallback draw, PPatternReleaseCallback release)
{
    if (!draw) {
        if (release)
            release(info);
        return nullptr;
    }
    return new PPattern(info, bounds, matrix, xStep, yStep, draw, release);
}

PPattern* PPatternRetain(PPattern* pattern)
{
    if (pattern)
        pattern->Retain();
    return pattern;
}

void PPatternRelease(const PPattern* pattern)
{
    if (pattern)
        const_cast<PPattern*>(pattern)->Release();
}
