// Layout of ties and slurs: a tie's side, offsets and length (with a second
// piece when its end stands in the next system), and a slur's end points in
// every system it crosses, lifted over the notes under it.
//
// Both passes look at the ties and slurs reaching into the bars the layout
// touched (at every one after a whole layout), and mark for the scene only
// what came out different (or what hangs on a bar or system the
// layout marked), so that an edit redraws what it changed.

#include <cmath>
#include <cstdint>
#include <new>

#include "app/layout/MVSlurCurve.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"

namespace {

constexpr float kMVTieSlurTolerance = 0.0001f;

bool MVTieSlurBarInScore(const MVScore& score, const MVBar* bar)
{
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

bool MVTieSlurSystemInUse(const MVScore& score, const MVSystem* system)
{
    return system && system->index < score.systemCount && score.systems[system->index] == system;
}

bool MVTieSlurNumbered(const MVBaseNote& note)
{
    const MVCell* cell = note.GetCell();
    return cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered;
}

float MVTieSlurHeaders(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

float MVTieSlurPerUnit(float mm, float unit)
{
    if (!(unit > 0))
        return 0;
    const float v = mm / unit;
    return std::isfinite(v) ? v : 0;
}

// The note's bar in the score with a system in use; null otherwise.
MVBar* MVTieSlurLaidOutBar(const MVScore& score, const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    MVBar* bar = cell ? cell->bar : nullptr;
    return MVTieSlurBarInScore(score, bar) && MVTieSlurSystemInUse(score, bar->system) ? bar : nullptr;
}

// The tie's end, kept in step with the pitch's record of it. A pitch that
// cannot keep the record is no end: the tie would outlive it unseen.
void MVTieSlurSetTarget(MVTie& tie, MVPitch* target)
{
    if (tie.to == target)
        return;
    if (tie.to && tie.to->Marks().tieIn == &tie)
        tie.to->EditMarks()->tieIn = nullptr;
    tie.to = nullptr;
    if (!target)
        return;
    MVPitchMarks* marks = target->EditMarks();
    if (!marks)
        return;
    marks->tieIn = &tie;
    tie.to = target;
}

// What the layout writes of a tie, to see whether it changed.
struct MVTieSlurTieState {
    const MVPitch* to = nullptr;
    float yOffset = 0, xOffset = 0, length = 0, secondLength = 0;
    const MVCell* secondCell = nullptr;
    MVOrientation orientation = MVOrientationUp;

    MVTieSlurTieState() = default;
    explicit MVTieSlurTieState(const MVTie& t)
        : to(t.to), yOffset(t.yOffset), xOffset(t.xOffset), length(t.length), secondLength(t.secondLength),
          secondCell(t.secondCell), orientation(t.orientation)
    {
    }
    bool operator==(const MVTieSlurTieState& o) const
    {
        return to == o.to && yOffset == o.yOffset && xOffset == o.xOffset && length == o.length &&
               secondLength == o.secondLength && secondCell == o.secondCell && orientation == o.orientation;
    }
};

// The start pitch gets nodes in the scene.
bool MVTieSlurPitchShown(const MVScore& score, const MVPitch& pitch)
{
    const MVBaseNote* note = pitch.note;
    const MVCell* cell = note ? note->GetCell() : nullptr;
    if (!cell || !cell->stave || !score.IsStaveShown(cell->stave->index))
        return false;
    return !MVTieSlurNumbered(*note) || (note->pitches.GetCount() > 0 && note->pitches[0] == &pitch);
}

// The scene must visit the tie's start bar and refresh its nodes.
void MVTieSlurMarkTie(MVTie& tie)
{
    tie.links[0].Dirty();
    tie.links[1].Dirty();
    const MVCell* cell = tie.from && tie.from->note ? tie.from->note->GetCell() : nullptr;
    if (cell && cell->bar)
        cell->bar->MarkSceneChanged();
}

void MVTieSlurMarkSlur(MVSlur& slur)
{
    for (MVNodeLink* link : slur.links)
        if (link)
            link->Dirty();
    const MVCell* cell = slur.start ? slur.start->GetCell() : nullptr;
    if (cell && cell->bar)
        cell->bar->MarkSceneChanged();
}

uint32_t MVTieSlurVoicesWithNotes(const MVCell& cell)
{
    uint32_t n = 0;
    for (const MVVoice& voice : cell.voices)
        if (!voice.notes.IsEmpty())
            ++n;
    return n;
}

// Room before the bar line that ends a system, by its type.
float MVTieSlurEndMargin(const MVBar* bar)
{
    if (!bar)
        return 0.1f;
    switch (bar->endBarLine) {
    case MVBarLineStandard:
        return 0.13f;
    case MVBarLineDouble:
        return 0.25f;
    case MVBarLineEnd:
        return 0.34f;
    case MVBarLineBeginRepeat:
    case MVBarLineEndRepeat:
        return 0.4f;
    case MVBarLineDoubleRepeat:
        return 0.55f;
    }
    return 0.1f;
}

// The inner control points of a piece, as the curve node computes them.
void MVTieSlurControlPoints(const MVSlurPoint& a, const MVSlurPoint& b, LPointTemplate<float>& c1,
                            LPointTemplate<float>& c2)
{
    c1 = {a.dx, a.dy};
    c2 = {b.dx, b.dy};
    MVComputeSlurMidControlPoints({a.x, a.y}, c1, c2, {b.x, b.y});
}

bool MVTieSlurSamePoint(const MVSlurPoint& a, const MVSlurPoint& b)
{
    return a.system == b.system && a.x == b.x && a.y == b.y && a.dx == b.dx && a.dy == b.dy;
}

double MVTieSlurCubeRoot(double v)
{
    return std::cbrt(v);
}

} // namespace

// --- Curve solving -------------------------------------------------------------------

uint32_t MVSolveCurve(float value, bool vertical, const LPointTemplate<float>& p0, const LPointTemplate<float>& p1,
                      const LPointTemplate<float>& p2, const LPointTemplate<float>& p3, float others[3], float* roots)
{
    const double v0 = vertical ? p0.y : p0.x, v1 = vertical ? p1.y : p1.x;
    const double v2 = vertical ? p2.y : p2.x, v3 = vertical ? p3.y : p3.x;
    const double a = -v0 + 3 * v1 - 3 * v2 + v3;
    const double b = 3 * v0 - 6 * v1 + 3 * v2;
    const double c = 3 * v1 - 3 * v0;
    const double d = v0 - value;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return 0;
    double t[3];
    uint32_t n = 0;
    const double eps = kMVTieSlurTolerance;
    if (std::fabs(a) < eps) {
        if (std::fabs(b) < eps) {
            if (std::fabs(c) >= eps)
                t[n++] = -d / c;
        } else {
            const double disc = c * c - 4 * b * d;
            if (disc > 0) {
                const double s = std::sqrt(disc);
                t[n++] = (-c + s) / (2 * b);
                t[n++] = (-c - s) / (2 * b);
            } else if (std::fabs(disc) < eps) {
                t[n++] = -c / (2 * b);
            }
        }
    } else {
        const double p = (3 * a * c - b * b) / (3 * a * a);
        const double q = (2 * b * b * b - 9 * a * b * c + 27 * a * a * d) / (27 * a * a * a);
        const double shift = -b / (3 * a);
        const double delta = p * p * p / 27 + q * q / 4;
        if (std::fabs(delta) < eps) {
            const double u = MVTieSlurCubeRoot(q / 2);
            t[n++] = shift - 2 * u;
            t[n++] = shift + u;
            t[n++] = shift + u;
        } else if (delta > 0) {
            const double s = std::sqrt(delta);
            t[n++] = shift + MVTieSlurCubeRoot(-q / 2 + s) + MVTieSlurCubeRoot(-q / 2 - s);
        } else if (p < 0) {
            const double r = (2 / std::sqrt(3.0)) * std::sqrt(-p);
            double arg = q * (3 * std::sqrt(3.0) / 2) / (-p * std::sqrt(-p));
            // Rounding may carry the argument a hair outside asin's range.
            arg = arg > 1 ? 1 : arg < -1 ? -1 : arg;
            const double theta = std::asin(arg) / 3;
            const double third = M_PI / 3;
            t[n++] = shift + r * std::sin(theta);
            t[n++] = shift - r * std::sin(theta + third);
            t[n++] = shift + r * std::sin(third - theta);
        }
    }
    const double w0 = vertical ? p0.x : p0.y, w1 = vertical ? p1.x : p1.y;
    const double w2 = vertical ? p2.x : p2.y, w3 = vertical ? p3.x : p3.y;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const double r = t[i];
        if (!(r > 0 && r < 1))
            continue;
        const double s = 1 - r;
        const double w = s * s * s * w0 + 3 * s * s * r * w1 + 3 * s * r * r * w2 + r * r * r * w3;
        if (!std::isfinite(w))
            continue;
        if (others)
            others[count] = static_cast<float>(w);
        if (roots)
            roots[count] = static_cast<float>(r);
        ++count;
    }
    return count;
}

void MVCurveObstacleGrow(LBoundingBox2T<float>& box, bool& have, const LBoundingBox2T<float>& add)
{
    if (add.IsEmpty())
        return;
    if (!have) {
        box = add;
        have = true;
        return;
    }
    box.left = std::fmin(box.left, add.left);
    box.top = std::fmin(box.top, add.top);
    box.right = std::fmax(box.right, add.right);
    box.bottom = std::fmax(box.bottom, add.bottom);
}

float MVCurveObstacleLift(const LVector<MVCurveObstacle>& obstacles, const MVSystem* system, bool below,
                          const LPointTemplate<float>& p0, const LPointTemplate<float>& p1,
                          const LPointTemplate<float>& p2, const LPointTemplate<float>& p3)
{
    float lift = 0;
    // The curve stays inside its control points' box: an obstacle wholly
    // outside it (by more than rounding) is not cut, and is not solved for.
    constexpr float kSlack = 1e-3f;
    const float left = std::fmin(std::fmin(p0.x, p1.x), std::fmin(p2.x, p3.x)) - kSlack;
    const float right = std::fmax(std::fmax(p0.x, p1.x), std::fmax(p2.x, p3.x)) + kSlack;
    const float top = std::fmin(std::fmin(p0.y, p1.y), std::fmin(p2.y, p3.y)) - kSlack;
    const float bottom = std::fmax(std::fmax(p0.y, p1.y), std::fmax(p2.y, p3.y)) + kSlack;
    for (const MVCurveObstacle& o : obstacles) {
        if (o.system != system || !(o.box.bottom > top && o.box.top < bottom))
            continue;
        for (float edge : {o.box.left, o.box.right}) {
            if (!(edge >= left && edge <= right))
                continue;
            float ys[3];
            const uint32_t n = MVSolveCurve(edge, false, p0, p1, p2, p3, ys);
            for (uint32_t j = 0; j < n; ++j) {
                if (!(ys[j] > o.box.top && ys[j] < o.box.bottom))
                    continue;
                lift = below ? std::fmin(lift, ys[j] - o.box.bottom) : std::fmax(lift, ys[j] - o.box.top);
            }
        }
    }
    return lift;
}

void MVCurveFitPieces(LVector<MVSlurPoint>& points, const LVector<MVCurveObstacle>& obstacles, bool below)
{
    // The curve's centre line must pass by its half thickness and a hair:
    // obstacles are looked at that much larger. One lift can leave an
    // obstacle near an end in the curve (the ends rise by half of it
    // only), so the lift is repeated while anything is left, up to a
    // stave height and a half in all.
    constexpr float kInk = 0.04f;
    constexpr int kRounds = 8;
    constexpr float kMostLift = 1.5f;
    LVector<MVCurveObstacle> grown;
    for (const MVCurveObstacle& o : obstacles)
        if (!grown.Add(MVCurveObstacle{o.system, {o.box.left - kInk, o.box.top - kInk, o.box.right + kInk,
                                                  o.box.bottom + kInk}}))
            return;
    for (uint64_t piece = 0; piece < points.GetCount() / 2; ++piece) {
        MVSlurPoint& a = points[2 * piece];
        MVSlurPoint& b = points[2 * piece + 1];
        const float cx = b.x - a.x;
        const float cy = b.y - a.y;
        float h = std::fmin(0.6f, std::sqrt(cx * cx + cy * cy) / 3);
        if (below)
            h = -h;
        a.dx = 0.2f;
        a.dy = h;
        b.dx = -0.2f;
        b.dy = h;
        float total = 0;
        for (int round = 0; round < kRounds && total < kMostLift; ++round) {
            LPointTemplate<float> c1;
            LPointTemplate<float> c2;
            MVTieSlurControlPoints(a, b, c1, c2);
            float lift = MVCurveObstacleLift(grown, a.system, below, {a.x, a.y}, c1, c2, {b.x, b.y});
            if (std::fabs(lift) < kMVTieSlurTolerance)
                break;
            // A little past the cut, or the next round finds it again.
            lift += below ? -0.01f : 0.01f;
            if (std::fabs(lift) > kMostLift - total)
                lift = below ? -(kMostLift - total) : kMostLift - total;
            total += std::fabs(lift);
            a.dy += lift;
            b.dy += lift;
            a.y -= lift / 2;
            b.y -= lift / 2;
        }
        }
}

namespace {

// The point of the curve deepest inside a box it passes through: its
// parameter and how far it must move up (negative) or down to clear it; 0
// when it passes through none. Points along it are looked at, so a steep
// curve that crosses a box through its top and bottom is found as well.
constexpr float kMVTieSlurCrossMargin = 0.12f;

float MVTieSlurDeepestCut(const LVector<MVCurveObstacle>& obstacles, const MVSystem* system, bool below,
                          const LPointTemplate<float>& p0, const LPointTemplate<float>& p1,
                          const LPointTemplate<float>& p2, const LPointTemplate<float>& p3, float& at)
{
    constexpr int kSamples = 240;
    float lift = 0;
    at = 0.5f;
    for (int i = 1; i < kSamples; ++i) {
        const float t = static_cast<float>(i) / kSamples;
        const LPointTemplate<float> point = LCubicPoint(p0, p1, p2, p3, t);
        const float x = point.x, y = point.y;
        for (const MVCurveObstacle& o : obstacles) {
            // The curve's own thickness and a little air.
            const float m = kMVTieSlurCrossMargin;
            if (o.system != system ||
                !(x > o.box.left - m && x < o.box.right + m && y > o.box.top - m && y < o.box.bottom + m))
                continue;
            const float need = below ? o.box.bottom + m - y : o.box.top - m - y;
            if (std::fabs(need) > std::fabs(lift)) {
                lift = need;
                at = t;
            }
        }
    }
    return lift;
}

} // namespace

void MVCurveFitAcrossStaves(LVector<MVSlurPoint>& points, const LVector<MVCurveObstacle>& obstacles, bool below)
{
    // Raised (or lowered) over the notes of both staves by its inner
    // control points alone: the ends stay at their notes, however far
    // apart the staves are. The arc stays within a stave height of its
    // ends' heights: what it cannot clear inside that band it passes, as
    // engravers do, rather than loop round a stave into the next system.
    constexpr int kSteps = 24;
    constexpr float kBand = 1.0f;
    for (uint64_t piece = 0; piece < points.GetCount() / 2; ++piece) {
        MVSlurPoint& a = points[2 * piece];
        MVSlurPoint& b = points[2 * piece + 1];
        const LPointTemplate<float> p0{a.x, a.y};
        const LPointTemplate<float> p3{b.x, b.y};
        const float cx = p3.x - p0.x;
        const float cy = p3.y - p0.y;
        const float len = std::sqrt(cx * cx + cy * cy);
        if (!(len > 0))
            continue;
        // The arc bulges up or down, not along a steep chord's normal.
        const float side = below ? std::fmin(0.6f, len / 3) : -std::fmin(0.6f, len / 3);
        LPointTemplate<float> c1{p0.x + 0.25f * cx, p0.y + 0.25f * cy + side};
        LPointTemplate<float> c2{p3.x - 0.25f * cx, p3.y - 0.25f * cy + side};
        for (int step = 0; step < kSteps; ++step) {
            float t = 0.5f;
            const float lift = MVTieSlurDeepestCut(obstacles, a.system, below, p0, c1, c2, p3, t);
            if (std::fabs(lift) < kMVTieSlurTolerance)
                break;
            // The control points move by their weights at the cut, so that
            // the curve's point there moves by the lift and a little more.
            const float u = 1 - t;
            const float w1 = 3 * u * u * t;
            const float w2 = 3 * u * t * t;
            const float by = lift + (below ? 0.02f : -0.02f);
            const float old1 = c1.y, old2 = c2.y;
            c1.y += by * w1 / (w1 * w1 + w2 * w2);
            c2.y += by * w2 / (w1 * w1 + w2 * w2);
            // The curve's deepest point lies within 3/4 of its control
            // points' reach: the band in control points is 4/3 of it.
            const float lowest = std::fmax(p0.y, p3.y) + kBand * 4 / 3;
            const float highest = std::fmin(p0.y, p3.y) - kBand * 4 / 3;
            c1.y = std::fmin(std::fmax(c1.y, highest), lowest);
            c2.y = std::fmin(std::fmax(c2.y, highest), lowest);
            if (c1.y == old1 && c2.y == old2)
                break;
        }
        // Back into the chord's frame, in which the points are kept.
        const float nx = cy / len;
        const float ny = -cx / len;
        const float v1x = c1.x - p0.x, v1y = c1.y - p0.y;
        const float v2x = c2.x - p3.x, v2y = c2.y - p3.y;
        a.dx = (v1x * cx + v1y * cy) / (len * len);
        a.dy = v1x * nx + v1y * ny;
        b.dx = (v2x * cx + v2y * cy) / (len * len);
        b.dy = v2x * nx + v2y * ny;
    }
}

// --- Ties --------------------------------------------------------------------------------

void MVScore::ComputeTieLayout(MVNote* note)
{
    if (!note || note->pitches.IsEmpty())
        return;
    const MVVoice* voice = note->voice;
    const MVCell* cell = voice ? voice->cell : nullptr;
    // The side away from the voice's stems once voices share the stave.
    int32_t side = MVOrientationAuto;
    if (voice && cell && (MVTieSlurVoicesWithNotes(*cell) >= 2 || bVoiceStemDirections))
        side = voice->index % 2 == 0 ? MVOrientationDown : MVOrientationUp;
    const bool numbered = MVTieSlurNumbered(*note);
    const bool single = (note->pitches.GetCount() == 1 && side == MVOrientationAuto) || numbered;
    if (single) {
        MVPitch* pitch = note->pitches[0];
        MVTie* tie = pitch ? pitch->Marks().tie : nullptr;
        if (!tie)
            return;
        int32_t direction;
        if (tie->bOrientationSet)
            direction = tie->orientation;
        else if (side != MVOrientationAuto)
            direction = side;
        else if (numbered)
            direction = MVOrientationUp;
        else
            direction = note->GetStemOrientation() == MVOrientationUp ? MVOrientationDown : MVOrientationUp;
        tie->orientation = static_cast<MVOrientation>(direction);
        float offset = 0.17f;
        if (numbered) {
            offset = 0.3575f;
            // Clear the octave dots over a high digit.
            if (direction == MVOrientationUp && pitch->step >= 42)
                offset += static_cast<float>(static_cast<int32_t>(pitch->step / 7) - 5) * 0.25f;
        }
        tie->yOffset = direction == MVOrientationDown ? offset : -offset;
        tie->xOffset = 0.1f;
        ComputeTieLayoutForPitch(pitch, false);
        return;
    }
    const uint64_t count = note->pitches.GetCount();
    bool above = false;
    for (uint64_t i = 0; i < count; ++i) {
        MVPitch* pitch = note->pitches[i];
        if (!pitch)
            continue;
        // The lowest goes below, the next ones too while they stay low and
        // are not the top; from the first that fails, all go above.
        if (i > 0 && !above && (pitch->staffPosition >= 5 || i + 1 == count))
            above = true;
        MVTie* tie = pitch->Marks().tie;
        if (!tie)
            continue;
        int32_t direction;
        if (tie->bOrientationSet)
            direction = tie->orientation;
        else if (side != MVOrientationAuto)
            direction = side;
        else
            direction = above ? MVOrientationUp : MVOrientationDown;
        tie->orientation = static_cast<MVOrientation>(direction);
        tie->yOffset = direction == MVOrientationDown ? 0.1f : -0.1f;
        tie->xOffset = 0.195f;
        ComputeTieLayoutForPitch(pitch, true);
    }
}

void MVScore::ComputeTieLayoutForPitch(MVPitch* pitch, bool chord)
{
    MVTie* tie = pitch ? pitch->Marks().tie : nullptr;
    MVBaseNote* note = pitch ? pitch->note : nullptr;
    if (!tie || !note)
        return;
    if (note->IsRest()) {
        tie->secondCell = nullptr;
        return;
    }
    MVPitch* target = MVFindTieTarget(this, *pitch);
    // A second head of the same step in the chord ties nowhere: one head
    // takes one tie.
    for (MVPitch* p : note->pitches) {
        if (p == pitch)
            break;
        if (p && p->step == pitch->step)
            target = nullptr;
    }
    MVTieSlurSetTarget(*tie, target);
    MVBaseNote* targetNote = tie->to ? tie->to->note : nullptr;
    if (!targetNote) {
        tie->length = 0;
        tie->secondCell = nullptr;
        tie->secondLength = 0;
        return;
    }
    const MVCell* cell = note->GetCell();
    MVCell* targetCell = targetNote->GetCell();
    const MVBar* bar = cell ? cell->bar : nullptr;
    const MVBar* targetBar = targetCell ? targetCell->bar : nullptr;
    const MVSystem* system = bar ? bar->system : nullptr;
    const MVSystem* targetSystem = targetBar ? targetBar->system : nullptr;
    bool crossing = false;
    float length;
    if (targetNote->GetVoice() == note->GetVoice()) {
        length = targetNote->GetBarPosition() - note->GetBarPosition();
    } else if (system && targetSystem && system != targetSystem) {
        crossing = true;
        length = MVTieSlurPerUnit(system->ComputeWidth(), staveHeight) - ComputeNoteOffsetHInSystem(note) - 0.05f;
        tie->secondCell = targetCell;
        tie->secondLength = MVTieSlurHeaders(*targetBar) + targetNote->GetBarPosition() - tie->secondOffset;
    } else {
        length = ComputeNoteOffsetHInSystem(targetNote) - ComputeNoteOffsetHInSystem(note);
    }
    length -= chord ? 0.39f : 0.2f;
    if (!crossing) {
        tie->secondLength = 0.5f - tie->secondOffset;
        tie->secondCell = nullptr;
    }
    tie->length = std::fmax(length, 0.1f);
    tie->secondLength = std::fmax(tie->secondLength, 0.1f);
}

void MVScore::ComputeNoteTiesLayout(MVNote* note)
{
    if (!note || !note->bStartsTie)
        return;
    bool tied = false;
    for (MVPitch* p : note->pitches)
        tied = tied || (p && p->Marks().tie);
    if (!tied)
        return;
    // What each tie was, to mark only those that changed; a chord past the
    // array is marked whole.
    constexpr uint64_t kKept = 16;
    MVTieSlurTieState before[kKept];
    const uint64_t n = note->pitches.GetCount();
    for (uint64_t i = 0; i < n && i < kKept; ++i)
        if (const MVTie* t = note->pitches[i] ? note->pitches[i]->Marks().tie : nullptr)
            before[i] = MVTieSlurTieState(*t);
    ComputeTieLayout(note);
    MVCell* cell = note->GetCell();
    MVBar* bar = cell ? cell->bar : nullptr;
    for (uint64_t i = 0; i < n; ++i) {
        MVPitch* p = note->pitches[i];
        MVTie* t = p ? p->Marks().tie : nullptr;
        if (!t)
            continue;
        if (const MVCell* to = t->to && t->to->note ? t->to->note->GetCell() : nullptr)
            ExtendConnectionReach(bar, to->bar);
        else if (!t->to && barCount)
            // A tie that found no target finds one in whatever note is
            // entered or changed after it.
            ExtendConnectionReach(bar, bars[barCount - 1]);
        if (t->secondCell)
            ExtendConnectionReach(bar, t->secondCell->bar);
        const bool shown = MVTieSlurPitchShown(*this, *p);
        if (i >= kKept || bLayoutWhole || !(MVTieSlurTieState(*t) == before[i]) ||
            (shown && t->to && t->links[0].IsEmpty()))
            MVTieSlurMarkTie(*t);
        if (t->secondCell && shown)
            continuedTies.Add(t);
    }
}

void MVScore::ComputeTiesLayout()
{
    // Nothing to lay out: not even a walk over the notes.
    if (tieCount == 0)
        return;
    ForEachConnectionBar([this](MVBar& b) {
        MVBar* bar = &b;
        // Laid out whole by the note pass, or nothing it reads changed.
        if (bar->connectionSerial == connectionSerial || !BarConnectionsTouched(*bar))
            return;
        for (uint32_t s = 0; s < staveCount && s < bar->cellCount; ++s) {
            MVCell* cell = bar->cells[s];
            if (!cell || !IsStaveShown(s))
                continue;
            for (MVVoice& voice : cell->voices) {
                // The note pass laid out the ties of its voices already.
                if (!voice.bMayStartTies || voice.connectionSerial == connectionSerial)
                    continue;
                for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
                    ComputeNoteTiesLayout(note);
            }
        }
    });
}

// --- Slurs --------------------------------------------------------------------------------

// How far a slur's end stands past the stem end it passes.
constexpr float kMVTieSlurStemClearance = 0.2f;

namespace {

// The side of a slur from the notes it spans (start and end included).
MVOrientation MVTieSlurPlacement(const MVSlur& slur, const LVector<const MVBaseNote*>& range, bool voiceStems)
{
    if (!slur.start || !slur.end || MVTieSlurNumbered(*slur.start))
        return MVOrientationUp;
    if (slur.start->GetNoteClassType() == MVNoteClassGraceNote ||
        slur.end->GetNoteClassType() == MVNoteClassGraceNote)
        return MVOrientationDown;
    // Where voices share the stave, a slur goes on its voice's stem side:
    // on the other it would run through the other voice's notes.
    const MVVoice* voice = slur.start->GetVoice();
    const MVCell* cell = voice ? voice->cell : nullptr;
    const MVVoice* endVoice = slur.end->GetVoice();
    const MVCell* endCell = endVoice ? endVoice->cell : nullptr;
    if (cell && endCell && endCell->stave == cell->stave && endVoice->index == voice->index &&
        (voiceStems || MVTieSlurVoicesWithNotes(*cell) >= 2 || MVTieSlurVoicesWithNotes(*endCell) >= 2))
        return voice->index % 2 == 0 ? MVOrientationUp : MVOrientationDown;
    if (range.IsEmpty())
        return MVOrientationUp;
    for (const MVBaseNote* n : range)
        // A rest has no stem to count.
        if (n->GetNoteClassType() == MVNoteClassNote && !n->IsRest() &&
            n->GetStemOrientation() == MVOrientationDown)
            return MVOrientationUp;
    const MVCell* a = slur.start->GetCell();
    const MVCell* b = slur.end->GetCell();
    if ((a && b && a->bar == b->bar) || range.GetCount() < 6)
        return MVOrientationDown;
    return MVOrientationUp;
}

} // namespace

int32_t MVScore::ComputeSlurPlacement(const MVSlur* slur) const
{
    if (!slur)
        return MVOrientationUp;
    LVector<const MVBaseNote*> range;
    MVGetNotesInRange(range, slur->start, slur->end, *this);
    return MVTieSlurPlacement(*slur, range, bVoiceStemDirections);
}

float MVScore::ComputeSlurPointOffsetX(const MVBaseNote* note, MVOrientation placement, bool start) const
{
    if (!note)
        return 0;
    const float s = note->GetNoteClassType() == MVNoteClassGraceNote ? 0.6f : 1.0f;
    const bool numbered = MVTieSlurNumbered(*note);
    float x = ComputeNoteOffsetHInSystem(note);
    if (start) {
        x += 0.1f * s;
        if (placement == MVOrientationDown && numbered)
            x += 0.325f * s;
    } else {
        x -= 0.1f * s;
    }
    const MVOrientation stem = numbered ? MVOrientationDown : note->GetStemOrientation();
    if (placement == stem)
        x += stem == MVOrientationDown ? -0.1625f * s : 0.1625f * s;
    return x;
}

float MVScore::ComputeSlurHeightInSystem(const MVBaseNote* note, MVOrientation placement) const
{
    if (!note)
        return 0;
    const uint64_t n = note->pitches.GetCount();
    const MVPitch* low = n ? note->pitches[0] : nullptr;
    const MVPitch* high = n ? note->pitches[n - 1] : nullptr;
    float distance = 0.1875f;
    float raise = 0;
    if (MVTieSlurNumbered(*note)) {
        const float a = note->GetNoteClassType() == MVNoteClassGraceNote ? 0.15f : 0.25f;
        distance += a;
        if (placement == MVOrientationUp && low && low->step >= 42)
            raise = a * static_cast<float>(static_cast<int32_t>(low->step / 7) - 5);
    }
    float y;
    if (placement == MVOrientationDown)
        y = (low ? MVPitchStaveHeightFromPosition(low) : 0.5f) + distance;
    else
        y = (high ? MVPitchStaveHeightFromPosition(high) : 0.5f) - distance - raise;
    return y + ComputeNoteOffsetVInSystem(note);
}

float MVScore::ComputeHangingSlurHeightInSystem(const MVSystem* system, uint32_t stave, MVOrientation placement) const
{
    if (!system || stave >= staveCount)
        return 0;
    float y = 0;
    for (uint32_t i = 0; i <= stave && i < system->perStaveCount; ++i) {
        if (system->hidden[i] || !IsStaveShown(i))
            continue;
        y += system->staveSpacing[i];
        if (i < stave)
            y += staves[i]->GetStaveHeight();
    }
    if (placement != MVOrientationDown)
        return y - 0.25f;
    const MVStave& s = *staves[stave];
    if (s.bCollapsed)
        return y + 0.35f;
    if (s.staffType == MVStaffTypeTablature)
        return y + static_cast<float>(s.lineCount > 0 ? s.lineCount - 1 : 0) * s.lineDistance * 0.25f + 0.25f;
    return y + 1.25f;
}

void MVScore::AddOctaveDotsCollision(LBoundingBox2T<float>& box, const MVBaseNote* note) const
{
    if (!note || note->pitches.IsEmpty() || !MVTieSlurNumbered(*note))
        return;
    const MVPitch* low = note->pitches[0];
    if (!low || low->step < 42)
        return;
    const LPointTemplate<float> head = low->ComputeNoteheadPositionRelative();
    const float y = head.y - static_cast<float>(static_cast<int32_t>(low->step / 7) - 4) * 0.25f;
    box.left = std::fmin(box.left, head.x);
    box.right = std::fmax(box.right, head.x);
    box.top = std::fmin(box.top, y);
    box.bottom = std::fmax(box.bottom, y);
}

void MVScore::ComputeSlurLayout(MVSlur* slur)
{
    if (!slur || !slur->start || !slur->end)
        return;
    const MVCell* startCell = slur->start->GetCell();
    const MVCell* endCell = slur->end->GetCell();
    if (!slur->start->GetVoice() || !slur->end->GetVoice() || !startCell || !endCell || !startCell->stave ||
        !MVTieSlurBarInScore(*this, startCell->bar) || !MVTieSlurBarInScore(*this, endCell->bar))
        return;
    const uint32_t startIndex = startCell->bar->index;
    const uint32_t endIndex = endCell->bar->index;
    if ((startIndex == endIndex && slur->end->GetBarPosition() < slur->start->GetBarPosition()) ||
        endIndex < startIndex) {
        MVBaseNote* t = slur->start;
        slur->start = slur->end;
        slur->end = t;
        const MVCell* c = startCell;
        startCell = endCell;
        endCell = c;
    }
    MVSystem* startSystem = startCell->bar->system;
    MVSystem* endSystem = endCell->bar->system;
    if (!MVTieSlurSystemInUse(*this, startSystem) || !MVTieSlurSystemInUse(*this, endSystem) ||
        endSystem->index < startSystem->index || !startCell->stave)
        return;
    const uint64_t k = endSystem->index - startSystem->index;
    const uint64_t count = 2 * k + 2;
    // The notes under the slur: they choose its side and are its obstacles.
    LVector<const MVBaseNote*> range;
    MVGetNotesInRange(range, slur->start, slur->end, *this);
    const MVOrientation e = slur->bPlacementSet && slur->placement != MVOrientationAuto
                                ? slur->placement
                                : MVTieSlurPlacement(*slur, range, bVoiceStemDirections);
    const float away = slur->bPhraseMark ? (e == MVOrientationDown ? 0.2f : -0.2f) : 0.0f;

    LVector<MVSlurPoint> points;
    points.SetSize(count);
    if (points.GetCount() != count)
        return;
    // An end on the side of its note's beam or flag stands past the stem's
    // end: at the head the curve would cut through its own stem and beam.
    auto endHeight = [&](const MVBaseNote* n) {
        const float y = ComputeSlurHeightInSystem(n, e) + away;
        if (MVTieSlurNumbered(*n) || n->IsRest() || n->pitches.IsEmpty() || n->noteType < MVNoteTypeEighth ||
            n->GetStemOrientation() != e)
            return y;
        // The stem runs from the far head of a chord: its tip is the
        // stem's length past the head nearest the slur.
        const MVPitch* head = e == MVOrientationDown ? n->pitches[0] : n->pitches[n->pitches.GetCount() - 1];
        const float tip = ComputeNoteOffsetVInSystem(n) + head->ComputeNoteheadPositionRelative().y +
                          (e == MVOrientationDown ? n->GetStemLength() : -n->GetStemLength());
        return e == MVOrientationDown ? std::fmax(y, tip + kMVTieSlurStemClearance + away)
                                      : std::fmin(y, tip - kMVTieSlurStemClearance + away);
    };
    points[0] = {startSystem, ComputeSlurPointOffsetX(slur->start, e, true), endHeight(slur->start), 0, 0};
    points[count - 1] = {endSystem, ComputeSlurPointOffsetX(slur->end, e, false), endHeight(slur->end), 0, 0};
    const uint32_t stave = startCell->stave->index;
    MVSystem* system = startSystem;
    for (uint64_t i = 1; i + 1 < count; ++i) {
        MVSlurPoint& p = points[i];
        p = {system, 0, ComputeHangingSlurHeightInSystem(system, stave, e) + away, 0, 0};
        if (i % 2 == 1) {
            const uint32_t last = system->barCount ? system->firstBar + system->barCount - 1 : system->firstBar;
            p.x = MVTieSlurPerUnit(system->ComputeWidth(), staveHeight) - MVTieSlurEndMargin(GetBar(last));
            if (system->index + 1 < systemCount)
                system = systems[system->index + 1];
        } else {
            const MVBar* first = GetBar(system->firstBar);
            p.x = (first ? MVTieSlurHeaders(*first) : 0) + 0.1f;
        }
    }

    // The notes between the ends are in the way.
    LVector<MVCurveObstacle> obstacles;
    // False when the note is not laid out (the slur keeps what it had) or
    // memory ran out.
    auto addObstacles = [&](const MVBaseNote* n) -> bool {
        const MVBar* bar = MVTieSlurLaidOutBar(*this, n);
        if (!bar)
            return false;
        LBoundingBox2T<float> box;
        bool have = false;
        for (const MVPitch* p : n->pitches) {
            LBoundingBox2T<float> head;
            if (p)
                p->ComputeNoteheadPositionRelative(&head);
            MVCurveObstacleGrow(box, have, head);
        }
        if (!have || n->pitches.IsEmpty())
            return true;
        const bool numbered = MVTieSlurNumbered(*n);
        const bool stemmed = n->noteType > MVNoteTypeWhole && (!n->IsRest() || numbered);
        if (stemmed) {
            const MVPitch* low = n->pitches[0];
            const MVPitch* high = n->pitches[n->pitches.GetCount() - 1];
            // As the stem is drawn: its length past the chord's outer head.
            if (numbered || n->GetStemOrientation() == MVOrientationDown)
                box.bottom = std::fmax(box.bottom, low->ComputeNoteheadPositionRelative().y + n->GetStemLength());
            else
                box.top = std::fmin(box.top, high->ComputeNoteheadPositionRelative().y - n->GetStemLength());
        }
        AddOctaveDotsCollision(box, n);
        box.top -= 0.05f;
        box.bottom += 0.05f;
        const float dx = ComputeNoteOffsetHInSystem(n);
        const float dy = ComputeNoteOffsetVInSystem(n);
        if (!obstacles.Add(MVCurveObstacle{bar->system, {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy}}))
            return false;
        for (const MVPitch* p : n->pitches) {
            if (!p || p->accidental == MVAccidentalNone || p->velocity == 0)
                continue;
            LBoundingBox2T<float> acc;
            p->ComputeAccidentalPositionRelative(&acc);
            if (acc.IsEmpty())
                continue;
            // Widened as the heads are, or the curve's ink grazes it.
            const float hy = p->ComputeNoteheadPositionRelative().y;
            if (!obstacles.Add(MVCurveObstacle{bar->system, {acc.left + dx, acc.top + hy + dy - 0.05f, acc.right + dx,
                                                      acc.bottom + hy + dy + 0.05f}}))
                return false;
        }
        return true;
    };
    for (uint64_t i = 1; i + 1 < range.GetCount(); ++i)
        if (!addObstacles(range[i]))
            return;
    // Between the staves of a part: the notes of the ends' voices on both
    // staves that sound after the start and before the end.
    const bool across = startCell->stave != endCell->stave;
    if (across) {
        const MVCell* ends[2] = {startCell, endCell};
        const MVBaseNote* voices[2] = {slur->start, slur->end};
        const float from = slur->start->GetBarPosition();
        const float to = slur->end->GetBarPosition();
        for (int k = 0; k < 2; ++k) {
            const uint32_t staveIndex = ends[k]->stave->index;
            const MVVoice* voice = voices[k]->GetVoice();
            const uint32_t v = voice ? voice->index % MVCell::kVoiceCount : 0;
            for (uint32_t b = startCell->bar->index; b <= endCell->bar->index && b < barCount; ++b) {
                const MVCell* cell = bars[b]->GetCell(staveIndex);
                if (!cell)
                    continue;
                for (const MVNote* n = cell->voices[v].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                    const bool after = b > startCell->bar->index || n->position > from + 0.01f;
                    const bool before = b < endCell->bar->index || n->position < to - 0.01f;
                    if (after && before && n != slur->start && n != slur->end && !addObstacles(n))
                        return;
                }
            }
        }
    }

    // The other voices of the ends' staves, from the start to the end, and
    // the beams there: a slur keeps clear of every note and beam it passes.
    {
        const MVCell* ends[2] = {startCell, endCell};
        const uint32_t staveCount = across ? 2 : 1;
        const float from = slur->start->GetBarPosition();
        const float to = slur->end->GetBarPosition();
        const uint32_t firstBar = startCell->bar->index;
        const uint32_t lastBar = endCell->bar->index;
        const MVVoice* own[2] = {slur->start->GetVoice(), slur->end->GetVoice()};
        auto within = [&](const MVBaseNote* n, bool inclusive) {
            const MVCell* c = n ? n->GetCell() : nullptr;
            if (!c || !c->bar)
                return false;
            const uint32_t b = c->bar->index;
            const float x = n->GetBarPosition();
            const float m = inclusive ? -0.01f : 0.01f;
            return b >= firstBar && b <= lastBar && (b > firstBar || x > from + m) && (b < lastBar || x < to - m);
        };
        for (uint32_t k = 0; k < staveCount; ++k) {
            const uint32_t staveIndex = ends[k]->stave->index;
            for (uint32_t b = firstBar; b <= lastBar && b < barCount; ++b) {
                const MVCell* cell = bars[b]->GetCell(staveIndex);
                if (!cell)
                    continue;
                for (const MVVoice& voice : cell->voices) {
                    // The ends' own voices are in the range already, when
                    // their voices give one.
                    const bool listed = !range.IsEmpty() && (&voice == own[0] || &voice == own[1]);
                    if (!listed)
                        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                            if (within(n, false) && n != slur->start && n != slur->end && !addObstacles(n))
                                return;
                    for (const MVBeam* beam = voice.beams.GetHead(); beam; beam = beam->next) {
                        const MVBaseNote* f = beam->firstNote;
                        const MVBaseNote* l = beam->lastNote;
                        if (!f || !l || !(within(f, true) || within(l, true)))
                            continue;
                        const MVBar* fb = MVTieSlurLaidOutBar(*this, f);
                        const MVBar* lb = MVTieSlurLaidOutBar(*this, l);
                        if (!fb || !lb || fb->system != lb->system)
                            continue;
                        LPointTemplate<float> p{ComputeNoteOffsetHInSystem(f) + f->GetStemPositionX(),
                                                beam->firstY + ComputeNoteOffsetVInSystem(f)};
                        LPointTemplate<float> q{ComputeNoteOffsetHInSystem(l) + l->GetStemPositionX(),
                                                beam->lastY + ComputeNoteOffsetVInSystem(f)};
                        // A hook is a short piece of its beam's line.
                        const float hook = f->GetNoteClassType() == MVNoteClassGraceNote ? 0.195f : 0.45f;
                        const float run = std::fabs(q.x - p.x);
                        const float rise = run > 0 ? (q.y - p.y) * hook / run : 0.0f;
                        if (beam->kind == MVBeamPartialRight)
                            q = {p.x + hook, p.y + rise};
                        else if (beam->kind == MVBeamPartialLeft)
                            p = {q.x - hook, q.y - rise};
                        // In short pieces, so that a sloped beam is not a
                        // tall box.
                        constexpr int kPieces = 6;
                        constexpr float kHalf = 0.07f;
                        for (int i = 0; i < kPieces; ++i) {
                            const float t0 = static_cast<float>(i) / kPieces;
                            const float t1 = static_cast<float>(i + 1) / kPieces;
                            const float y0 = p.y + (q.y - p.y) * t0, y1 = p.y + (q.y - p.y) * t1;
                            const LBoundingBox2T<float> box{p.x + (q.x - p.x) * t0, std::fmin(y0, y1) - kHalf,
                                                            p.x + (q.x - p.x) * t1, std::fmax(y0, y1) + kHalf};
                            if (!obstacles.Add(MVCurveObstacle{fb->system, box}))
                                return;
                        }
                    }
                }
            }
        }
    }

    if (across)
        MVCurveFitAcrossStaves(points, obstacles, e == MVOrientationDown);
    else
        MVCurveFitPieces(points, obstacles, e == MVOrientationDown);

    // The records are kept where they exist; the scene makes its links
    // again when their number changes.
    const uint64_t old = slur->curves.GetCount();
    bool changed = old != count;
    for (uint64_t i = count; i < old; ++i)
        delete slur->curves[i];
    if (old > count)
        slur->curves.SetCount(count);
    for (uint64_t i = 0; i < count; ++i) {
        if (i >= slur->curves.GetCount()) {
            MVSlurPoint* p = new (std::nothrow) MVSlurPoint;
            if (!p || !slur->curves.Add(p)) {
                delete p;
                break;
            }
            *p = points[i];
            continue;
        }
        if (!MVTieSlurSamePoint(*slur->curves[i], points[i]))
            changed = true;
        // A piece that moved to another system hangs under another node.
        if (slur->curves[i]->system != points[i].system)
            slur->bRelink = true;
        *slur->curves[i] = points[i];
    }
    if (old != slur->curves.GetCount())
        slur->bRelink = true;
    if (!slur->bPlacementSet)
        slur->placement = e;
    if (changed || slur->bRelink || bLayoutWhole)
        MVTieSlurMarkSlur(*slur);
}

void MVScore::ComputeSlurLayoutInScore(MVSlur* slur)
{
    // Laid out once, from a start that is in the score and registers it.
    if (!slur || !slur->start || !slur->end)
        return;
    const MVCell* cell = slur->start->GetCell();
    if (!cell || !cell->stave || !MVTieSlurBarInScore(*this, cell->bar) ||
        !IsStaveShown(cell->stave->index) || !slur->IsAttached())
        return;
    ComputeSlurLayout(slur);
    slur->layoutSerial = connectionSerial;
    // Until the scene makes its nodes again, every slur step lays it out.
    if (slur->bRelink && !slurRelinkBars.Add(cell->bar->index))
        bSlursAttached = true;
    // Nodes the scene has not made yet (a slur restored, or never shown)
    // need a visit of the start bar.
    bool missing = false;
    for (uint64_t p = 0; p + 1 < slur->curves.GetCount() && !missing; p += 2)
        missing = p / 2 >= slur->links.GetCount() || !slur->links[p / 2] || slur->links[p / 2]->IsEmpty();
    if (missing)
        MVTieSlurMarkSlur(*slur);
}

namespace {

// Whether the bars of a slur hold notes of its voice only, on its stave.
bool MVTieSlurOneVoice(const MVScore& score, const MVSlur& slur)
{
    const MVCell* a = slur.start ? slur.start->GetCell() : nullptr;
    const MVCell* b = slur.end ? slur.end->GetCell() : nullptr;
    if (!a || !b || !a->bar || !b->bar || !a->stave || a->stave != b->stave)
        return false;
    for (uint32_t i = a->bar->index; i <= b->bar->index && i < score.barCount; ++i) {
        const MVCell* cell = score.bars[i]->GetCell(a->stave->index);
        if (cell && MVTieSlurVoicesWithNotes(*cell) >= 2)
            return false;
    }
    return true;
}

} // namespace

bool MVScore::ComputeVoiceConnections(MVVoice& voice)
{
    voice.connectionSerial = connectionSerial;
    ComputeVoicePitchConnections(voice);
    const bool tuplets = ComputeVoiceTupletsLayout(voice);
    // Without ties or slurs in the score the notes need no second look.
    if (tieCount == 0 && slurs.IsEmpty())
        return tuplets;
    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
        ComputeNoteTiesLayout(note);
        const MVNoteMarks& marks = note->Marks();
        for (uint64_t i = 0; i < marks.slurs.GetCount(); ++i) {
            MVSlur* slur = marks.slurs[i];
            // A slur that ends in a later voice waits for it, and one over
            // bars with other voices waits for their notes.
            if (slur && slur->start == note && slur->end && slur->end->GetVoice() == &voice &&
                slur->layoutSerial != connectionSerial && MVTieSlurOneVoice(*this, *slur))
                ComputeSlurLayoutInScore(slur);
        }
    }
    return tuplets;
}

namespace {

// A run of bars, first to last.
struct MVTieSlurWindow {
    uint32_t first = 0;
    uint32_t last = 0;
};

// Bars first to last widened by span on either side, joined to the runs
// before that it meets; false without memory.
bool MVTieSlurAddWindow(const MVScore& score, uint32_t first, uint32_t last, uint32_t span,
                        LVector<MVTieSlurWindow>& out)
{
    MVTieSlurWindow w;
    w.first = first > span ? first - span : 0;
    const uint64_t reach = static_cast<uint64_t>(last) + span;
    w.last = reach < score.barCount ? static_cast<uint32_t>(reach) : score.barCount - 1;
    if (!out.Add(w))
        return false;
    // Runs given later may start before earlier ones when spans differ.
    while (out.GetCount() >= 2 && out[out.GetCount() - 1].first <= out[out.GetCount() - 2].last + 1) {
        const MVTieSlurWindow later = out[out.GetCount() - 1];
        MVTieSlurWindow& previous = out[out.GetCount() - 2];
        if (later.first < previous.first)
            previous.first = later.first;
        if (later.last > previous.last)
            previous.last = later.last;
        out.SetCount(out.GetCount() - 1);
    }
    return true;
}

uint32_t MVTieSlurBarsApart(const MVBar& a, const MVBar& b)
{
    return a.index > b.index ? a.index - b.index : b.index - a.index;
}

// Every slur listed in a note or grace note of the bars of the windows,
// with the bar it was found in (twice when both its ends are there). A
// slur laid out is listed in both its end notes.
template <class F>
void MVTieSlurEachNear(const MVScore& score, const LVector<MVTieSlurWindow>& windows, F visit)
{
    for (const MVTieSlurWindow& w : windows)
        for (uint32_t b = w.first; b <= w.last && b < score.barCount; ++b) {
            const MVBar* bar = score.bars[b];
            for (uint32_t s = 0; s < bar->cellCount; ++s) {
                MVCell* cell = bar->cells[s];
                if (!cell)
                    continue;
                for (MVVoice& voice : cell->voices)
                    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
                        uint32_t guard = 0;
                        for (MVBaseNote* n = note; n && guard++ < (1u << 20); n = n->graceNotes)
                            for (MVSlur* slur : n->Marks().slurs)
                                if (slur)
                                    visit(*slur, *bar);
                    }
            }
        }
}

} // namespace

void MVScore::ComputeSlursLayout()
{
    // A slur reads the notes and systems from its start to its end: one
    // laid out before is left as it is while none of those bars changed.
    auto untouched = [this](const MVSlur& slur) {
        if (slur.layoutSerial == 0 || slur.bRelink || !slur.start || !slur.end)
            return false;
        const MVCell* a = slur.start->GetCell();
        const MVCell* b = slur.end->GetCell();
        if (!a || !b || !a->bar || !b->bar)
            return false;
        return !ConnectionSpanTouched(a->bar->index, b->bar->index);
    };
    bSlurWalkNarrow = false;
    // A slur reaching into a touched bar starts within the longest span
    // before it.
    // After a whole layout nearly every slur waits for its nodes: then the
    // walk over every slur is the shorter.
    constexpr uint64_t kFewRelinks = 256;
    if (bConnectionTouchedListed && bSlurSpanKnown && !bSlursAttached && slurSpanCount == slurs.GetCount() &&
        slurRelinkBarsBefore.GetCount() <= kFewRelinks) {
        LVector<MVTieSlurWindow> windows;
        // Those waiting for their nodes, in the bars they start in.
        LVector<uint32_t>& relink = slurRelinkBarsBefore;
        for (uint64_t i = 1; i < relink.GetCount(); ++i)
            for (uint64_t j = i; j > 0 && relink[j - 1] > relink[j]; --j) {
                const uint32_t t = relink[j - 1];
                relink[j - 1] = relink[j];
                relink[j] = t;
            }
        // The touched bars and those waiting, merged in score order.
        const LVector<uint32_t>& touched = connectionTouched;
        uint64_t t = 0, r = 0;
        bool listed = true;
        while (listed && (t < touched.GetCount() || r < relink.GetCount())) {
            const bool fromTouched =
                t < touched.GetCount() && (r >= relink.GetCount() || touched[t] <= relink[r]);
            const uint32_t b = fromTouched ? touched[t] : relink[r];
            if (b >= barCount)
                break;
            const bool isTouched = t < touched.GetCount() && touched[t] == b;
            while (t < touched.GetCount() && touched[t] == b)
                ++t;
            while (r < relink.GetCount() && relink[r] == b)
                ++r;
            listed = MVTieSlurAddWindow(*this, b, b, isTouched ? slurSpan : 0, windows);
        }
        if (listed) {
            bSlurWalkNarrow = true;
            MVTieSlurEachNear(*this, windows, [this, &untouched](MVSlur& slur, const MVBar& bar) {
                // An end that moved to another bar widens the span.
                const MVBaseNote* other = slur.start && slur.start->GetCell() && slur.start->GetCell()->bar == &bar
                                              ? slur.end
                                              : slur.start;
                const MVCell* there = other ? other->GetCell() : nullptr;
                if (there && there->bar) {
                    const uint32_t apart = MVTieSlurBarsApart(bar, *there->bar);
                    if (apart > slurSpan)
                        slurSpan = apart;
                } else {
                    bSlurSpanKnown = false;
                }
                if (slur.layoutSerial != connectionSerial && !untouched(slur))
                    ComputeSlurLayoutInScore(&slur);
            });
            return;
        }
    }
    uint32_t widest = 0;
    bool known = true;
    for (uint64_t i = 0; i < slurs.GetCount(); ++i) {
        MVSlur* slur = slurs[i];
        if (!slur)
            continue;
        if (slur->layoutSerial != connectionSerial && !untouched(*slur))
            ComputeSlurLayoutInScore(slur);
        if (!slur->IsAttached())
            continue;
        const MVCell* a = slur->start->GetCell();
        const MVCell* b = slur->end->GetCell();
        if (a && b && a->bar && b->bar)
            widest = MVTieSlurBarsApart(*a->bar, *b->bar) > widest ? MVTieSlurBarsApart(*a->bar, *b->bar) : widest;
        else
            known = false;
    }
    slurSpan = widest;
    slurSpanCount = slurs.GetCount();
    bSlurSpanKnown = known;
    bSlursAttached = false;
}

void MVScore::MarkTieSlurScenes(uint64_t tick)
{
    // A continuation reads where its bars stand and their headers, not
    // their notes: an edit among those leaves it as it is.
    auto stamped = [tick](const MVBar* bar) { return bar && bar->layoutStamp > tick; };
    for (MVTie* tie : continuedTies) {
        const MVBar* second = tie->secondCell ? tie->secondCell->bar : nullptr;
        const MVSystem* system = second ? second->system : nullptr;
        const MVBar* first = system ? GetBar(system->firstBar) : nullptr;
        if (stamped(second) || stamped(first))
            MVTieSlurMarkTie(*tie);
    }
    continuedTies.SetCount(0);
    const bool narrow = bSlurWalkNarrow;
    bSlurWalkNarrow = false;
    if (slurs.IsEmpty())
        return;
    auto mark = [this, tick](MVSlur& slur) {
        if (!slur.start)
            return;
        bool moved = false;
        for (const MVSlurPoint* p : slur.curves) {
            const MVSystem* s = p ? p->system : nullptr;
            if (s && s->index < systemStamps.GetCount() && systemStamps[s->index] > tick)
                moved = true;
        }
        if (moved)
            MVTieSlurMarkSlur(slur);
    };
    // The slurs the layout left alone have their pieces on the systems of
    // their bars: a slur on a changed system starts within the longest
    // span before its last bar.
    if (narrow && bSlurSpanKnown && systemStamps.GetCount() >= systemCount) {
        LVector<MVTieSlurWindow> windows;
        // The systems stamped after tick, from their log while it holds them.
        LVector<uint32_t> logged;
        const bool fromLog = systemStampLog.Listed(tick) && systemStampLog.GetSince(tick, logged);
        const uint64_t count = fromLog ? logged.GetCount() : systemCount;
        bool listed = true;
        for (uint64_t k = 0; k < count && listed; ++k) {
            const uint32_t j = fromLog ? logged[k] : static_cast<uint32_t>(k);
            if (j >= systemCount || j >= systemCapacity)
                continue;
            const MVSystem* system = systems[j];
            if (systemStamps[j] <= tick || !system || system->barCount == 0 || system->firstBar >= barCount)
                continue;
            const uint32_t last = system->firstBar + system->barCount - 1;
            listed = MVTieSlurAddWindow(*this, system->firstBar, last < barCount ? last : barCount - 1, slurSpan,
                                        windows);
        }
        if (listed) {
            MVTieSlurEachNear(*this, windows, [&mark](MVSlur& slur, const MVBar&) { mark(slur); });
            return;
        }
    }
    for (MVSlur* slur : slurs)
        if (slur)
            mark(*slur);
}
