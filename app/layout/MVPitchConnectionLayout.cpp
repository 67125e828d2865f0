// Layout of glissandi, shift slides and string articulations: two points
// per system crossed, straight lines for the first two kinds and lifted
// arcs for the third. A connection is laid out once per pass: with its
// start voice in the note pass when both ends lie in it, else in the
// driver's step; only what came out different is marked for the scene.

#include <cmath>
#include <cstdint>
#include <new>

#include "app/layout/MVSlurCurve.h"
#include "app/model/MVScore.h"

namespace {

// A connection whose total run is shorter than this, in stave heights, gets slope 0, so dy is
// never divided by a value near zero.
constexpr float kMVPitchLayoutTolerance = 0.0001f;
// Start and end stand this far from the heads, dots and accidentals.
constexpr float kMVPitchLayoutGap = 0.025f;
// A straight connection leaves a head this far toward the other pitch.
constexpr float kMVPitchLayoutLean = 0.15f;
// Added to the slide mark's xOffset with a floor of zero: at xOffset 0 the start moves 0.49 to the
// right, at -0.49 or less it does not move.
constexpr float kMVPitchLayoutSlideRoom = 0.49f;
constexpr float kMVPitchLayoutArpeggioRoom = 0.36f;

// The index is checked before the array is read, and the slot must hold this very pointer, so a
// bar with an outdated index counts as absent.
bool MVPitchLayoutBarInScore(const MVScore& score, const MVBar* bar)
{
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

// The same identity test for systems; layouts index score.systems through system->index, so they
// rely on it.
bool MVPitchLayoutSystemInUse(const MVScore& score, const MVSystem* system)
{
    return system && system->index < score.systemCount && score.systems[system->index] == system;
}

// The note's bar, when it is in the score and laid out; null otherwise.
MVBar* MVPitchLayoutBar(const MVScore& score, const MVBaseNote* note)
{
    const MVCell* cell = note && note->GetVoice() ? note->GetCell() : nullptr;
    MVBar* bar = cell ? cell->bar : nullptr;
    return MVPitchLayoutBarInScore(score, bar) && MVPitchLayoutSystemInUse(score, bar->system) ? bar : nullptr;
}

// Distance from the bar's left edge to the point GetBarPosition counts from; a note's x in its bar
// is this plus its position.
float MVPitchLayoutHeader(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

float MVPitchLayoutWidth(const MVBar& bar)
{
    return MVPitchLayoutHeader(bar) + bar.bodyWidth + bar.extraWidth;
}

// Turns a system width into stave heights. The negated test also catches a NaN unit, and an
// overflowing quotient gives 0, so no infinity reaches a point.
float MVPitchLayoutPerUnit(float mm, float unit)
{
    if (!(unit > 0))
        return 0;
    const float v = mm / unit;
    return std::isfinite(v) ? v : 0;
}

bool MVPitchLayoutTablature(const MVBaseNote& note)
{
    const MVCell* cell = note.GetCell();
    return cell && cell->stave && cell->stave->staffType == MVStaffTypeTablature;
}

// Room before the bar line that ends a system, by that line's type; the
// arcs keep more.
float MVPitchLayoutEndMargin(const MVBar* bar, bool arc)
{
    // Slot 6 serves a null bar and any type outside 0 to 5. Each arc value is its line value plus
    // 0.075, as in 0.055 and 0.13.
    static const float kLines[7] = {0.055f, 0.175f, 0.265f, 0.325f, 0.325f, 0.475f, 0.025f};
    static const float kArcs[7] = {0.13f, 0.25f, 0.34f, 0.4f, 0.4f, 0.55f, 0.1f};
    const int32_t t = bar ? static_cast<int32_t>(bar->endBarLine) : 6;
    const int32_t i = t >= 0 && t < 6 ? t : 6;
    return arc ? kArcs[i] : kLines[i];
}

// The last bar of a system.
const MVBar* MVPitchLayoutLastBar(const MVScore& score, const MVSystem& system)
{
    // With firstBar 8 and barCount 4 this is bar 11. An empty system falls back to firstBar, since
    // subtracting 1 would name the bar before it.
    return score.GetBar(system.barCount ? system.firstBar + system.barCount - 1 : system.firstBar);
}

// The last system returns itself, so the loops that walk the systems never hold a null pointer.
MVSystem* MVPitchLayoutNextSystem(const MVScore& score, MVSystem* system)
{
    return system->index + 1 < score.systemCount ? score.systems[system->index + 1] : system;
}

// The 0.15 toward the other pitch when it lies at least a third away.
float MVPitchLayoutLean(const MVPitch& start, const MVPitch& end)
{
    if (start.staffPosition == kMVStaffPositionUnset || end.staffPosition == kMVStaffPositionUnset)
        return 0;
    // Widened to 64 bits so the difference cannot overflow. Positions count upward while y grows
    // downward, hence the signs: start 2 and end 4 give d = 2 and a lean of -0.15, which is up; a
    // difference of 1 gives none.
    const int64_t d = static_cast<int64_t>(end.staffPosition) - start.staffPosition;
    return d >= 2 ? -kMVPitchLayoutLean : d <= -2 ? kMVPitchLayoutLean : 0.0f;
}

// The scene must visit the start bar and refresh every piece.
template <class C>
void MVPitchLayoutMark(C& c)
{
    for (MVNodeLink* link : c.links)
        if (link)
            link->Dirty();
    const MVCell* cell = c.start && c.start->note ? c.start->note->GetCell() : nullptr;
    if (cell && cell->bar)
        cell->bar->MarkSceneChanged();
}

// Link p / 2 draws points p and p + 1, so four points need links 0 and 1. A list that is too
// short, a null entry and an empty link all count as missing.
template <class C>
bool MVPitchLayoutLinksMissing(const C& c)
{
    for (uint64_t p = 0; p + 1 < c.points.GetCount(); p += 2)
        if (p / 2 >= c.links.GetCount() || !c.links[p / 2] || c.links[p / 2]->IsEmpty())
            return true;
    return false;
}

// An exact comparison is enough, because the same input gives the same floats. The offset is left
// out: it is carried over separately and is not a layout result.
bool MVPitchLayoutSame(const MVSystemPoint& a, const MVSystemPoint& b)
{
    return a.system == b.system && a.x == b.x && a.y == b.y;
}

// Arc points also compare dx and dy, since the curve can change shape while its points stay where
// they are.
bool MVPitchLayoutSame(const MVSlurPoint& a, const MVSlurPoint& b)
{
    return a.system == b.system && a.x == b.x && a.y == b.y && a.dx == b.dx && a.dy == b.dy;
}

// Computed points arrive with a default offset, so the record's own must be put back after it is
// overwritten.
void MVPitchLayoutKeepOffset(MVSystemPoint& to, const MVSystemPoint& from)
{
    to.offset = from.offset;
}

// Arc points are taken over whole. This empty overload lets the store template serve both point
// types.
void MVPitchLayoutKeepOffset(MVSlurPoint&, const MVSlurPoint&) {}

// The new points into the connection, reusing its records; the pieces are
// made again when their number or their systems change.
template <class C, class P>
void MVPitchLayoutStore(MVScore& score, C& c, const LVector<P>& points)
{
    // The old count is taken before anything changes, because both flags depend on it: a different
    // number of points means different pieces, even if the points that remain are equal.
    const uint64_t count = points.GetCount();
    const uint64_t old = c.points.GetCount();
    bool changed = old != count;
    bool relink = old != count;
    // The connection owns its records, so the surplus ones are deleted while their pointers can
    // still be reached, before the list is shortened.
    for (uint64_t i = count; i < old; ++i)
        delete c.points[i];
    if (old > count)
        c.points.SetCount(count);
    for (uint64_t i = 0; i < count; ++i) {
        // Past the end of the list a record is appended. If the allocation or the Add fails, the
        // record is freed here and the loop stops, which leaves a shorter list.
        if (i >= c.points.GetCount()) {
            P* p = new (std::nothrow) P(points[i]);
            if (!p || !c.points.Add(p)) {
                delete p;
                break;
            }
            continue;
        }
        P& record = *c.points[i];
        if (!MVPitchLayoutSame(record, points[i]))
            changed = true;
        // A piece belongs to one system, so a point that lands on another system forces new pieces
        // even when the count is unchanged.
        if (record.system != points[i].system)
            relink = true;
        // Copied before the assignment, which would otherwise overwrite the offset that has to
        // survive.
        const P before = record;
        record = points[i];
        MVPitchLayoutKeepOffset(record, before);
    }
    // True only after a failed append; the pieces must then be made again to fit the shorter list.
    if (c.points.GetCount() != count)
        relink = true;
    // The flag is only raised here, never cleared, so the connection is marked again on every
    // store until other code resets it.
    if (relink)
        c.bSegmentsChanged = true;
    // When every point is equal, the links are present and no flag is set, nothing is marked and
    // the scene keeps its pieces.
    if (changed || relink || c.bSegmentsChanged || score.bLayoutWhole || MVPitchLayoutLinksMissing(c))
        MVPitchLayoutMark(c);
}

// Stave heights from the bottom of the upper to the top of the lower of
// two staves, per system crossed: the drop a line makes between staves.
float MVPitchLayoutStaveDrop(const MVScore& score, const MVSystem& s1, uint32_t k, uint32_t upper, uint32_t lower)
{
    float sum = 0;
    // Only systems after s1 count, up to s1 + k. For k = 1 between staves 0 and 2 this adds the
    // heights and spacings of staves 1 and 2 in the next system, skipping hidden ones, and the sum
    // is then halved.
    for (uint32_t j = s1.index + 1; j <= s1.index + k && j < score.systemCount; ++j) {
        const MVSystem* system = score.systems[j];
        // The system's arrays are read only below its own perStaveCount, which is tested
        // separately from the score's staveCount. Callers pass upper smaller than lower.
        for (uint32_t i = upper + 1; i <= lower && i < score.staveCount && i < system->perStaveCount; ++i) {
            if (system->hidden[i])
                continue;
            sum += score.staves[i]->GetStaveHeight() + system->staveSpacing[i];
        }
    }
    return sum / static_cast<float>(k + 1);
}

// Glissandi and shift slides share everything but the accidental room
// at the end of a slide on tablature.
template <class C>
void MVPitchLayoutStraight(MVScore& score, C& c, bool slide)
{
    // The line is treated as if all systems stood side by side: the horizontal distance from start
    // to end gives one slope, and the line is then cut into one piece per system. Every early
    // return comes before the store, so the previous points stay.
    MVPitch* p1 = c.start;
    MVPitch* p2 = c.end;
    MVBaseNote* n1 = p1 ? p1->note : nullptr;
    MVBaseNote* n2 = p2 ? p2->note : nullptr;
    MVBar* b1 = MVPitchLayoutBar(score, n1);
    MVBar* b2 = MVPitchLayoutBar(score, n2);
    if (!b1 || !b2)
        return;
    MVSystem* s1 = b1->system;
    MVSystem* s2 = b2->system;
    // Checked before the subtraction, which is unsigned and would wrap to a huge k and point
    // count.
    if (s2->index < s1->index)
        return;
    const uint32_t k = s2->index - s1->index;

    float right = 0;
    n1->GetNoteHeadHorizontalSpace(right);
    // The start stands to the right of the head and the dots; a slide-out mark on the same note
    // pushes it further, never back.
    float o1 = right + n1->GetDotsSpace() + kMVPitchLayoutGap;
    if (const MVSlideMark* out = n1->Marks().slideOut)
        o1 += std::fmax(0.0f, out->xOffset + kMVPitchLayoutSlideRoom);
    // What remains of the start bar to the right of the line's start. Bars strictly between the
    // ends add their width, those on later systems without their header.
    float run = MVPitchLayoutWidth(*b1) - (MVPitchLayoutHeader(*b1) + n1->GetBarPosition() + o1);
    for (uint32_t b = b1->index + 1; b < b2->index && b < score.barCount; ++b) {
        const MVBar& between = *score.bars[b];
        run += MVPitchLayoutWidth(between);
        if (between.system != s1)
            run -= MVPitchLayoutHeader(between);
    }
    float ignored = 0;
    float o2 = n2->GetNoteHeadHorizontalSpace(ignored);
    float before = kMVPitchLayoutGap;
    // The end stops left of the accidental, except for a slide that starts on tablature, which
    // runs up to the head.
    if (!slide || !MVPitchLayoutTablature(*n1))
        before += n2->GetAccidentalSpace();
    if (const MVArpeggioMark* arpeggio = n2->Marks().arpeggio; arpeggio && arpeggio->type != MVArpeggioNone)
        before += std::fmax(0.0f, kMVPitchLayoutArpeggioRoom - arpeggio->xOffset);
    o2 -= before;
    // Two notes in one bar make this sum longer than their real distance, but it is read only when
    // k > 0, and then the bars differ.
    const float total = run + MVPitchLayoutHeader(*b2) + n2->GetBarPosition() + o2;

    const float lean = MVPitchLayoutLean(*p1, *p2);
    // The lean must be the one ComputeSystemPitchConnectionStartY adds to the first point;
    // otherwise the slope would be worked out from another start than the one drawn.
    const float a = MVPitchStaveHeightFromPosition(p1) + lean;
    const float e = MVPitchStaveHeightFromPosition(p2);
    const MVCell* c1 = n1->GetCell();
    const MVCell* c2 = n2->GetCell();
    const uint32_t st1 = c1->stave ? c1->stave->index : 0;
    const uint32_t st2 = c2->stave ? c2->stave->index : st1;
    float dy = e - a;
    if (k > 0 && st1 != st2) {
        // Across a break and between staves the line also drops (or
        // climbs) by the staves between, spread over the systems.
        const uint32_t upper = st1 < st2 ? st1 : st2;
        const uint32_t lower = st1 < st2 ? st2 : st1;
        const float j = MVPitchLayoutStaveDrop(score, *s1, k, upper, lower);
        const float h = score.staves[slide ? st1 : upper]->GetStaveHeight();
        dy = st2 > st1 ? e + j + h - a : a + j + h - e;
    }

    // Two points per system. With k = 2 there are six: 0 and 1 in the first system, 2 and 3 in the
    // middle one, 4 and 5 in the last.
    const uint64_t count = 2ull * k + 2;
    LVector<MVSystemPoint> points;
    points.SetSize(count);
    // A list that could not grow is noticed here, before any point is written, and the connection
    // keeps its old points.
    if (points.GetCount() != count)
        return;
    points[0] = MVSystemPoint{s1, score.ComputeNoteOffsetHInSystem(n1) + o1,
                              score.ComputeSystemPitchConnectionStartY(*p1, *p2), {}};
    MVSystemPoint& last = points[count - 1];
    last = MVSystemPoint{s2, score.ComputeNoteOffsetHInSystem(n2) + o2, score.ComputePitchYPositionInSystem(p2), {}};
    if (k > 0) {
        const float slope = std::fabs(total) > kMVPitchLayoutTolerance ? dy / total : 0.0f;
        const MVSystemPoint& first = points[0];
        MVSystem* system = s1;
        for (uint64_t i = 1; i + 1 < count; ++i) {
            MVSystemPoint& p = points[i];
            p.system = system;
            // Odd points close a system at its right edge, odd or not the point takes the current
            // system first; stepping on only here makes the next even point open the following
            // one.
            if (i % 2 == 1) {
                p.x = MVPitchLayoutPerUnit(system->ComputeWidth(), score.staveHeight) -
                      MVPitchLayoutEndMargin(MVPitchLayoutLastBar(score, *system), false);
                p.y = first.y + (p.x - first.x) * slope;
                system = MVPitchLayoutNextSystem(score, system);
            } else {
                const MVBar* opening = score.GetBar(system->firstBar);
                p.x = (opening ? MVPitchLayoutHeader(*opening) : 0) + kMVPitchLayoutGap;
                // The last opening point is worked back from the end, so the final piece meets the
                // end pitch at the common slope: with slope 0.1, last.x 3 and p.x 1 it lies 0.2
                // above the end.
                p.y = i == count - 2 ? last.y - (last.x - p.x) * slope : first.y + (p.x - first.x) * slope;
            }
        }
    }
    MVPitchLayoutStore(score, c, points);
}

// Where a connection from the pitch is laid out this pass: its start in a
// shown stave of the score and both ends attached.
template <class C>
bool MVPitchLayoutReady(const MVScore& score, const C* c)
{
    // The end needs only a note here; whether its bar is in the score and laid out is tested by
    // the layouts themselves.
    if (!c || !c->start || !c->end || !c->start->note || !c->end->note)
        return false;
    const MVCell* cell = c->start->note->GetCell();
    const MVStave* stave = cell ? cell->stave : nullptr;
    return stave && stave->part && stave->part->visible && MVPitchLayoutBarInScore(score, cell->bar);
}

// One connection, once per pass; the end out of the score leaves it as it
// was (the scene shows nothing of it then).
template <class C, class F>
void MVPitchLayoutOnce(MVScore& score, C* c, F layout)
{
    // The serial links the note pass and the driver's step: whatever the first has handled is
    // skipped by the second while connectionSerial stays the same.
    if (!MVPitchLayoutReady(score, c) || c->layoutSerial == score.connectionSerial)
        return;
    layout(*c);
    // Stamped even when the layout gave up early, so a connection is tried once per pass and not
    // again.
    c->layoutSerial = score.connectionSerial;
}

// The connections a pitch starts whose end satisfies pred.
template <class F>
void MVPitchLayoutFromPitch(MVScore& score, MVPitch& pitch, F pred)
{
    const MVPitchMarks& marks = pitch.Marks();
    if (MVGlissando* g = marks.glissando; g && g->end && pred(*g->end))
        MVPitchLayoutOnce(score, g, [&score](MVGlissando& x) { score.ComputeGlissandoLayout(&x); });
    if (MVShiftSlide* s = marks.shiftSlide; s && s->end && pred(*s->end))
        MVPitchLayoutOnce(score, s, [&score](MVShiftSlide& x) { score.ComputeShiftSlideLayout(x); });
    if (MVStringArticulation* a = marks.stringArticulation; a && a->end && pred(*a->end))
        MVPitchLayoutOnce(score, a, [&score](MVStringArticulation& x) { score.ComputeStringArticulationLayout(x); });
}

// Marks a connection when any system holding one of its points has a stamp later than tick; an
// equal stamp does not count. The points themselves are not recomputed.
template <class C>
void MVPitchLayoutMarkMoved(MVScore& score, LVector<C*>& all, uint64_t tick)
{
    for (C* c : all) {
        if (!c || !c->start)
            continue;
        bool moved = false;
        for (const auto* p : c->points) {
            const MVSystem* s = p ? p->system : nullptr;
            if (s && s->index < score.systemStamps.GetCount() && score.systemStamps[s->index] > tick)
                moved = true;
        }
        if (moved)
            MVPitchLayoutMark(*c);
    }
}

// The heads, stem and accidentals of the notes between the ends; false
// when one of them is not laid out.
bool MVPitchLayoutObstacles(const MVScore& score, const LVector<const MVBaseNote*>& range, const MVBaseNote* n1,
                            const MVBaseNote* n2, LVector<MVCurveObstacle>& out)
{
    for (const MVBaseNote* n : range) {
        // The end notes are no obstacles, since the arc has to start and finish beside them.
        if (!n || n == n1 || n == n2)
            continue;
        const MVBar* bar = MVPitchLayoutBar(score, n);
        if (!bar)
            return false;
        const uint64_t count = n->pitches.GetCount();
        if (count == 0)
            continue;
        LBoundingBox2T<float> box;
        bool have = false;
        for (const MVPitch* p : n->pitches) {
            LBoundingBox2T<float> head;
            if (p)
                p->ComputeNoteheadPositionRelative(&head);
            MVCurveObstacleGrow(box, have, head);
        }
        const MVCell* cell = n->GetCell();
        const bool numbered = cell->stave && cell->stave->staffType == MVStaffTypeNumbered;
        // A downward stem, and any note on a numbered stave, extends the box below the last pitch;
        // otherwise it is extended above the first. A head at y 0.5 with stem length 0.875 brings
        // the bottom to at least 1.375.
        if (numbered || n->GetStemOrientation() == MVOrientationDown) {
            if (const MVPitch* p = n->pitches[count - 1]) {
                const LPointTemplate<float> head = p->ComputeNoteheadPositionRelative();
                // Without a head box the box starts as a single point at the head, so the minimum
                // and maximum below have real values to work on.
                if (!have)
                    box = {head.x, head.y, head.x, head.y};
                have = true;
                box.left = std::fmin(box.left, head.x);
                box.right = std::fmax(box.right, head.x);
                box.bottom = std::fmax(box.bottom, head.y + n->GetStemLength());
            }
        } else if (const MVPitch* p = n->pitches[0]) {
            const LPointTemplate<float> head = p->ComputeNoteheadPositionRelative();
            if (!have)
                box = {head.x, head.y, head.x, head.y};
            have = true;
            box.left = std::fmin(box.left, head.x);
            box.right = std::fmax(box.right, head.x);
            box.top = std::fmin(box.top, head.y - n->GetStemLength());
        }
        // Boxes so far are relative to the note; these offsets move them into system coordinates,
        // which the curve points use too.
        const float dx = score.ComputeNoteOffsetHInSystem(n);
        const float dy = score.ComputeNoteOffsetVInSystem(n);
        if (have) {
            // A clearance of 0.05 above and below only; the width stays exact.
            box.top -= 0.05f;
            box.bottom += 0.05f;
            if (!out.Add(MVCurveObstacle{bar->system,
                                               {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy}}))
                return false;
        }
        for (const MVPitch* p : n->pitches) {
            if (!p || p->accidental == MVAccidentalNone || p->velocity == 0)
                continue;
            LBoundingBox2T<float> acc;
            p->ComputeAccidentalPositionRelative(&acc);
            // Written as negated comparisons so that a NaN size is rejected along with an empty or
            // inverted box.
            if (!(acc.right - acc.left > 0) || !(acc.bottom - acc.top > 0))
                continue;
            // The accidental's box is relative to its head vertically, so the head's y is added as
            // well as the note's offset; horizontally the note's offset is enough.
            const float hy = p->ComputeNoteheadPositionRelative().y;
            if (!out.Add(MVCurveObstacle{
                    bar->system, {acc.left + dx, acc.top + hy + dy, acc.right + dx, acc.bottom + hy + dy}}))
                return false;
        }
    }
    return true;
}

} // namespace

// Only the start leans; the end is placed at its pitch's plain height.
float MVScore::ComputeSystemPitchConnectionStartY(const MVPitch& start, const MVPitch& end) const
{
    return ComputeNoteOffsetVInSystem(start.note) + MVPitchStaveHeightFromPosition(&start) +
           MVPitchLayoutLean(start, end);
}

void MVScore::ComputeGlissandoLayout(MVGlissando* glissando)
{
    if (glissando)
        MVPitchLayoutStraight(*this, *glissando, false);
}

void MVScore::ComputeShiftSlideLayout(MVShiftSlide& slide)
{
    MVPitchLayoutStraight(*this, slide, true);
}

// y grows downward, so an arc placed up starts 0.0625 above the pitch: y 0.5 becomes 0.4375, and
// 0.5625 when placed down.
float MVScore::ComputeStringArticulationHeightInSystem(MVPitch& pitch, MVOrientation placement)
{
    const float y = ComputeNoteOffsetVInSystem(pitch.note) + MVPitchStaveHeightFromPosition(&pitch);
    return placement == MVOrientationUp ? y - 0.0625f : y + 0.0625f;
}

// The first note in time uses its right side and the second its left, so the arc spans the room
// between them. Tablature keeps it 0.1 closer.
float MVScore::ComputeStringArticulationOffsetX(const MVBaseNote& note, bool right)
{
    const float d = MVPitchLayoutTablature(note) ? 0.1625f : 0.2625f;
    const float x = ComputeNoteOffsetHInSystem(&note);
    return right ? x + d : x - d;
}

namespace {

// The articulation's notes in time order: start first unless it comes
// later. The model keeps its ends: only the start pitch holds it.
bool MVPitchLayoutOrdered(const MVScore& score, const MVStringArticulation& a, MVPitch*& p1, MVPitch*& p2)
{
    p1 = a.start;
    p2 = a.end;
    const MVBaseNote* n1 = p1 ? p1->note : nullptr;
    const MVBaseNote* n2 = p2 ? p2->note : nullptr;
    const MVCell* c1 = n1 && n1->GetVoice() ? n1->GetCell() : nullptr;
    const MVCell* c2 = n2 && n2->GetVoice() ? n2->GetCell() : nullptr;
    if (!c1 || !c2 || !MVPitchLayoutBarInScore(score, c1->bar) || !MVPitchLayoutBarInScore(score, c2->bar))
        return false;
    const uint32_t i1 = c1->bar->index;
    const uint32_t i2 = c2->bar->index;
    // Bar order decides first, and the position within the bar only when both share one. Equal
    // positions keep the stored order, and only the local pointers are swapped.
    if ((i1 == i2 && n2->GetBarPosition() < n1->GetBarPosition()) || i2 < i1) {
        MVPitch* t = p1;
        p1 = p2;
        p2 = t;
    }
    return true;
}

} // namespace

// A single downward stem among the notes is enough to put the arc above. Auto is returned only
// when an end is not in the score.
MVOrientation MVScore::ComputeStringArticulationPlacement(const MVStringArticulation& articulation) const
{
    MVPitch* p1 = nullptr;
    MVPitch* p2 = nullptr;
    if (!MVPitchLayoutOrdered(*this, articulation, p1, p2))
        return MVOrientationAuto;
    LVector<const MVBaseNote*> range;
    MVGetNotesInRange(range, p1->note, p2->note, *this);
    if (range.IsEmpty())
        return MVOrientationUp;
    for (const MVBaseNote* n : range)
        // A rest has no stem to count.
        if (n && n->GetNoteClassType() == MVNoteClassNote && !n->IsRest() &&
            n->GetStemOrientation() == MVOrientationDown)
            return MVOrientationUp;
    // With no downward stem, five notes across two bars put the arc below and six put it above;
    // within one bar it goes below at any count.
    const bool sameBar = p1->note->GetCell()->bar == p2->note->GetCell()->bar;
    return sameBar || range.GetCount() < 6 ? MVOrientationDown : MVOrientationUp;
}

void MVScore::ComputeStringArticulationLayout(MVStringArticulation& a)
{
    MVPitch* p1 = nullptr;
    MVPitch* p2 = nullptr;
    if (!MVPitchLayoutOrdered(*this, a, p1, p2))
        return;
    MVBaseNote* n1 = p1->note;
    MVBaseNote* n2 = p2->note;
    const MVCell* startCell = n1->GetCell();
    MVBar* b1 = MVPitchLayoutBar(*this, n1);
    MVBar* b2 = MVPitchLayoutBar(*this, n2);
    if (!b1 || !b2 || !startCell->stave || b2->system->index < b1->system->index)
        return;
    MVSystem* s1 = b1->system;
    MVSystem* s2 = b2->system;
    const uint32_t k = s2->index - s1->index;
    // The stored placement counts only when bPlacementSet is true. Otherwise it is just the result
    // of an earlier layout and is chosen afresh, so it follows changes in stem direction.
    MVOrientation g = a.placement;
    if (g == MVOrientationAuto || !a.bPlacementSet)
        g = ComputeStringArticulationPlacement(a);
    // From here on there are just two cases; an Auto that is left over becomes up.
    if (g != MVOrientationDown)
        g = MVOrientationUp;

    const uint64_t count = 2ull * k + 2;
    LVector<MVSlurPoint> points;
    points.SetSize(count);
    if (points.GetCount() != count)
        return;
    points[0] = {s1, ComputeStringArticulationOffsetX(*n1, true), ComputeStringArticulationHeightInSystem(*p1, g), 0,
                 0};
    points[count - 1] = {s2, ComputeStringArticulationOffsetX(*n2, false),
                         ComputeStringArticulationHeightInSystem(*p2, g), 0, 0};
    MVSystem* system = s1;
    // The points at system breaks have no pitch to stand on, so they take the hanging height for
    // the start note's stave, including in later systems.
    for (uint64_t i = 1; i + 1 < count; ++i) {
        MVSlurPoint& p = points[i];
        p = {system, 0, ComputeHangingSlurHeightInSystem(system, startCell->stave->index, g), 0, 0};
        if (i % 2 == 1) {
            p.x = MVPitchLayoutPerUnit(system->ComputeWidth(), staveHeight) -
                  MVPitchLayoutEndMargin(MVPitchLayoutLastBar(*this, *system), true);
            system = MVPitchLayoutNextSystem(*this, system);
        } else {
            const MVBar* opening = GetBar(system->firstBar);
            p.x = (opening ? MVPitchLayoutHeader(*opening) : 0) + 0.1f;
        }
    }

    LVector<const MVBaseNote*> range;
    MVGetNotesInRange(range, n1, n2, *this);
    LVector<MVCurveObstacle> obstacles;
    // If a note between the ends is not laid out or the list cannot grow, the articulation keeps
    // its former points and placement.
    if (!MVPitchLayoutObstacles(*this, range, n1, n2, obstacles))
        return;
    // Fitted before the store, so that the comparison there sees the finished curve and not the
    // provisional points.
    MVCurveFitPieces(points, obstacles, g == MVOrientationDown);
    MVPitchLayoutStore(*this, a, points);
    // bPlacementSet is left alone, so writing the result here does not turn an automatic choice
    // into a fixed one.
    a.placement = g;
}

void MVScore::ComputeVoicePitchConnections(MVVoice& voice)
{
    if (glissandi.IsEmpty() && shiftSlides.IsEmpty() && stringArticulations.IsEmpty())
        return;
    // Those that end in the voice too; the others wait for the step.
    auto inVoice = [&voice](const MVPitch& end) { return end.note && end.note->GetVoice() == &voice; };
    // The inner loop starts with the note itself and goes on through its grace notes, so
    // connections that begin on a grace note are found too.
    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
        for (MVBaseNote* n = note; n; n = n->graceNotes)
            for (MVPitch* pitch : n->pitches)
                if (pitch)
                    MVPitchLayoutFromPitch(*this, *pitch, inVoice);
}

void MVScore::ComputePitchConnectionsLayout()
{
    // One laid out before is left while no bar from its start to its end
    // changed.
    auto untouched = [this](const auto* c) {
        // Serial 0 counts as never laid out. Missing ends, cells or bars also count as touched,
        // which hands the connection to MVPitchLayoutOnce and its own checks.
        if (!c || c->layoutSerial == 0 || !c->start || !c->end || !c->start->note || !c->end->note)
            return false;
        const MVCell* a = c->start->note->GetCell();
        const MVCell* b = c->end->note->GetCell();
        return a && b && a->bar && b->bar && !ConnectionSpanTouched(a->bar->index, b->bar->index);
    };
    // Every connection is visited, whichever voices it joins; the serial test skips those the note
    // pass has already done.
    for (MVGlissando* g : glissandi)
        if (!untouched(g))
            MVPitchLayoutOnce(*this, g, [this](MVGlissando& x) { ComputeGlissandoLayout(&x); });
    for (MVShiftSlide* s : shiftSlides)
        if (!untouched(s))
            MVPitchLayoutOnce(*this, s, [this](MVShiftSlide& x) { ComputeShiftSlideLayout(x); });
    for (MVStringArticulation* a : stringArticulations)
        if (!untouched(a))
            MVPitchLayoutOnce(*this, a, [this](MVStringArticulation& x) { ComputeStringArticulationLayout(x); });
}

// For systems that moved while the connections on them kept their layout: the points stay as they
// are and only the scene is told to refresh.
void MVScore::MarkPitchConnectionScenes(uint64_t tick)
{
    MVPitchLayoutMarkMoved(*this, glissandi, tick);
    MVPitchLayoutMarkMoved(*this, shiftSlides, tick);
    MVPitchLayoutMarkMoved(*this, stringArticulations, tick);
}
