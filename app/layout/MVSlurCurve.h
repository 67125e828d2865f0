#pragma once

// The curve of a slur's piece: the layout places its control points, the
// scene draws and hits the curve, the import measures it.

#include "library/graphics/LGeometry.h"

struct MVSlurPoint;

// c1 and c2 come in as placements (along the chord as a fraction of it,
// across it, positive upward) and go out as points.
void MVComputeSlurMidControlPoints(const LPointTemplate<float>& p0, LPointTemplate<float>& c1,
                                   LPointTemplate<float>& c2, const LPointTemplate<float>& p3);
// The four points of the piece from a to b, scaled by unit (page units per
// stave height).
void MVComputeSlurPieceCurve(const MVSlurPoint& a, const MVSlurPoint& b, float unit, LPointTemplate<float> out[4]);
