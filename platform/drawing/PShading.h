#pragma once

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

// Colour functions, shadings and patterns: the paints that are not a flat
// colour. Colours are device RGB with alpha, components 0 to 1. Every call
// tolerates missing objects; creation with a missing callback gives null.

class PGC;
class PFunction;
class PShading;
class PPattern;

// Evaluates one input t in 0..1 into red, green, blue and alpha.
using PFunctionEvaluateCallback = void (*)(void* info, const double* in, double* out);
using PFunctionReleaseCallback = void (*)(void* info);

// The function owns info from here on: release runs when the last
// reference goes, also when creation fails.
PFunction* PFunctionCreate(void* info, PFunctionEvaluateCallback evaluate,
                           PFunctionReleaseCallback release);
PFunction* PFunctionRetain(PFunction* function);
void PFunctionRelease(const PFunction* function);
// Out of range inputs are clamped; false without a function.
bool PFunctionEvaluate(const PFunction* function, double t, double out[4]);

// An axial shading runs from start (t = 0) to end (t = 1); a radial one
// between two circles. With extend, the end colours go on beyond both ends.
PShading* PShadingCreateAxial(PPoint start, PPoint end, PFunction* function, bool extend);
PShading* PShadingCreateRadial(PPoint start, double startRadius, PPoint end, double endRadius,
                               PFunction* function, bool extend);
PShading* PShadingRetain(PShading* shading);
void PShadingRelease(const PShading* shading);

// Draws one cell of a pattern, in the cell's own space (y up).
using PPatternDrawCallback = void (*)(void* info, PGC* context);
using PPatternReleaseCallback = void (*)(void* info);

// A coloured pattern tiled every xStep, yStep; the matrix maps the cell's
// space into the context's device space. Cells larger than
// PPatternMaxCellSide are cut. Ownership of info as for functions.
constexpr int PPatternMaxCellSide = 4096;
PPattern* PPatternCreate(void* info, PRect bounds, PAffineTransform matrix, double xStep,
                         double yStep, PPatternDrawCallback draw, PPatternReleaseCallback release);
PPattern* PPatternRetain(PPattern* pattern);
void PPatternRelease(const PPattern* pattern);

class PFunction : public PObject {
public:
    PFunction(void* info, PFunctionEvaluateCallback evaluate, PFunctionReleaseCallback release)
        : m_info(info), m_evaluate(evaluate), m_release(release)
    {
    }
    void Evaluate(double t, double out[4]) const;

protected:
    ~PFunction() override;

private:
    void* m_info;
    PFunctionEvaluateCallback m_evaluate;
    PFunctionReleaseCallback m_release;
};

class PShading : public PObject {
public:
    struct Stop {
        double t, red, green, blue, alpha;
    };
    PShading(bool radial, PPoint start, double startRadius, PPoint end, double endRadius,
             PFunction* function, bool extend);

    bool IsRadial() const { return m_radial; }
    PPoint GetStart() const { return m_start; }
    PPoint GetEnd() const { return m_end; }
    double GetStartRadius() const { return m_startRadius; }
    double GetEndRadius() const { return m_endRadius; }
    bool GetExtend() const { return m_extend; }
    // The function sampled into as few linear pieces as keep every channel
    // within half a level of 8 bits; sampled once, on first use.
    const Stop* GetStops(unsigned long* count) const;
    // For the drawing backend: a cached form of the shading.
    void* GetBackendCache() const { return m_cache; }
    void SetBackendCache(void* cache, void (*destroy)(void*));

protected:
    ~PShading() override;

private:
    bool m_radial;
    PPoint m_start, m_end;
    double m_startRadius, m_endRadius;
    PRef<PFunction> m_function;
    bool m_extend;
    mutable Stop* m_stops = nullptr;
    mutable unsigned long m_stopCount = 0;
    void* m_cache = nullptr;
    void (*m_destroyCache)(void*) = nullptr;
};

class PPattern : public PObject {
public:
    PPattern(void* info, PRect bounds, PAffineTransform matrix, double xStep, double yStep,
             PPatternDrawCallback draw, PPatternReleaseCallback release)
        : m_info(info), m_bounds(bounds), m_matrix(matrix), m_xStep(xStep), m_yStep(yStep),
          m_draw(draw), m_release(release)
    {
    }
    PRect GetBounds() const { return m_bounds; }
    PAffineTransform GetMatrix() const { return m_matrix; }
    double GetXStep() const { return m_xStep; }
    double GetYStep() const { return m_yStep; }
    void DrawCell(PGC* context) const;
    void* GetBackendCache() const { return m_cache; }
    void SetBackendCache(void* cache, void (*destroy)(void*));

protected:
    ~PPattern() override;

private:
    void* m_info;
    PRect m_bounds;
    PAffineTransform m_matrix;
    double m_xStep, m_yStep;
    PPatternDrawCallback m_draw;
    PPatternReleaseCallback m_release;
    void* m_cache = nullptr;
    void (*m_destroyCache)(void*) = nullptr;
};
