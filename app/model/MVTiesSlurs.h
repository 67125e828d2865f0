#pragma once

// Ties and slurs: the queries that find tie partners and the notes a slur
// spans, and the curve solver their layout uses.

#include <cstdint>

#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"

class MVBaseNote;
class MVPitch;
class MVScore;
class MVSystem;
struct MVSlurPoint;

// The pitch a tie from pitch would end on: the first pitch of the same
// step in the next note of its stave and voice (which may open the next
// bar); null for a grace note, a pitch without note, or when the next note
// is missing, a rest, or has no such pitch.
MVPitch* MVFindTieTarget(MVScore* score, MVPitch& pitch);

// The notes and grace notes from first to last inclusive in playing order
// (grace notes before their note), along first's stave and voice; empty
// when the two lie on different staves or in voices of different numbers,
// or last does not follow first.
void MVGetNotesInRange(LVector<const MVBaseNote*>& out, const MVBaseNote* first, const MVBaseNote* last,
                       const MVScore& score);
// Fine time (8,192 to the whole note) of the notes, not grace notes, from
// first to last.
uint32_t MVGetNotesTotalTimeInRange(const MVBaseNote* first, const MVBaseNote* last, const MVScore& score);

// Solves B(t) = value for one coordinate of the cubic Bezier p0..p3 (y
// when vertical, else x). For each root strictly between 0 and 1, in the
// order found, others receives the other coordinate and roots (when given)
// the root; returns how many. A curve whose coefficients are not finite
// has none.
uint32_t MVSolveCurve(float value, bool vertical, const LPointTemplate<float>& p0, const LPointTemplate<float>& p1,
                      const LPointTemplate<float>& p2, const LPointTemplate<float>& p3, float others[3],
                      float* roots = nullptr);

// Something a curve must clear: a box in a system's coordinates.
struct MVCurveObstacle {
    const MVSystem* system;
    LBoundingBox2T<float> box;
};
// box grows to hold add; have says whether box holds anything yet. An empty
// add changes nothing.
void MVCurveObstacleGrow(LBoundingBox2T<float>& box, bool& have, const LBoundingBox2T<float>& add);
// How far the curve p0..p3 in system must move up (negative) or, below,
// down (positive) to clear the obstacles of that system it cuts through
// at their left and right edges; 0 when it cuts none.
float MVCurveObstacleLift(const LVector<MVCurveObstacle>& obstacles, const MVSystem* system, bool below,
                          const LPointTemplate<float>& p0, const LPointTemplate<float>& p1,
                          const LPointTemplate<float>& p2, const LPointTemplate<float>& p3);
// Gives each piece (a pair of points, one per system) of a curve its arc,
// a third of the chord up to 0.6 stave heights, then lifts it clear of the
// obstacles: half by a higher arc, half by moving the ends.
void MVCurveFitPieces(LVector<MVSlurPoint>& points, const LVector<MVCurveObstacle>& obstacles, bool below);
// The same for a curve between two staves: its ends stay where they are
// and its inner control points move out until it clears the obstacles.
void MVCurveFitAcrossStaves(LVector<MVSlurPoint>& points, const LVector<MVCurveObstacle>& obstacles, bool below);

// The model's end of destruction: a pitch or note that goes leaves every
// tie and slur it is part of, and the mark leaves its other end too, so
// that no pointer to it remains.
void MVDetachPitchTies(MVPitch& pitch);
void MVDetachNoteSlurs(MVBaseNote& note);
// Moves the slur registrations of from to to, the slurs' ends with them.
void MVHandOverSlurs(MVBaseNote& to, MVBaseNote& from);
