/*
 * Lays out, paints and hit-tests marks that stretch between two points of a score: hairpins,
 * octave, pedal and guitar lines, and vibratos. A mark's UpdateScene splits its points into pairs,
 * keeps one node per pair under the node of that pair's system, and has dirty nodes rebuild their
 * geometry through UpdateData. Drawing, picking and bounds then work from that stored geometry, so
 * UpdateData must come first. Hairpins store scene units, while the four line nodes store stave
 * heights and scale when used.
 */
#include "app/scene/MVRangeMarkNodes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVPainter.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVSceneUpdate.h"
#include "app/model/MVTextMeasure.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiPen.h"

namespace {

constexpr float kMVRangeMarkNodesDefaultUnit = 8.0f;
constexpr float kMVRangeMarkNodesLineWidth = 0.03f;
constexpr float kMVRangeMarkNodesMargin = 0.03f;
constexpr float kMVRangeMarkNodesHairpinMargin = 0.015f;
// Openings and glyph widths smaller than this count as zero, so rounding noise does not pass for a
// real opening or glyph.
constexpr float kMVRangeMarkNodesZero = 1e-4f;
// Octave lines: the hook and the drop of a label above the line.
constexpr float kMVRangeMarkNodesHook = 0.5f;
// Pedal lines: the gap after the glyph and the lift's width and height.
constexpr float kMVRangeMarkNodesPedalGap = 0.1f;
constexpr float kMVRangeMarkNodesLiftWidth = 0.192f;
constexpr float kMVRangeMarkNodesLiftHeight = 1.0f / 3.0f;
// Guitar lines: the text's baseline and the line below the text's top.
constexpr float kMVRangeMarkNodesTextDrop = 0.125f;
constexpr float kMVRangeMarkNodesGuitarLine = 0.25f;
// Vibrato: the distance between wave glyphs and the reach past the end.
constexpr float kMVRangeMarkNodesWave = 0.22f;
constexpr float kMVRangeMarkNodesWaveReach = 0.11f;
constexpr float kMVRangeMarkNodesVibratoMargin = 0.02f;

const char* const kMVRangeMarkNodesOctaveGlyphs[kMVOctaveMarkTypeCount] = {
    "octave-mark-8va.txt", "octave-mark-8vb.txt", "octave-mark-15ma.txt", "octave-mark-15mb.txt"};

// A null name selects the empty path, so callers can use the returned bounds without a check of
// their own.
const MVPathManager::Path& MVRangeMarkNodesGlyph(const char* name)
{
    return MVPathManager::GetInstance().GetPath(name ? MVPathManager::FindGlyph(name) : MVPathManager::kEmptyPath);
}

const MVPathManager::Path& MVRangeMarkNodesOctaveGlyph(int32_t type)
{
    // The range check comes before the table is indexed, so an unknown type gets the empty glyph
    // instead of a read outside the array.
    return MVRangeMarkNodesGlyph(type >= 0 && type < kMVOctaveMarkTypeCount ? kMVRangeMarkNodesOctaveGlyphs[type]
                                                                           : nullptr);
}

LBoundingBox2T<float> MVRangeMarkNodesMove(const LBoundingBox2T<float>& b, float dx, float dy)
{
    return {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
}

LBoundingBox2T<float> MVRangeMarkNodesScale(const LBoundingBox2T<float>& b, float k)
{
    return {b.left * k, b.top * k, b.right * k, b.bottom * k};
}

LBoundingBox2T<float> MVRangeMarkNodesGrow(const LBoundingBox2T<float>& b, float d)
{
    return {b.left - d, b.top - d, b.right + d, b.bottom + d};
}

// The box can only grow, so it has to start from a real point or rectangle of the mark. Starting
// from zeros would drag in the coordinate origin.
void MVRangeMarkNodesInclude(LBoundingBox2T<float>& b, const LPointTemplate<float>& p)
{
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x);
    b.bottom = std::max(b.bottom, p.y);
}

LBoundingBox2T<float> MVRangeMarkNodesUnion(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Where a point of a mark stands in its system, stave heights.
LPointTemplate<float> MVRangeMarkNodesPlace(const MVBindingPosition& p)
{
    const LPointTemplate<float> cell = p.GetCellPosition();
    // Horizontally the cell's position, the binding's place in the bar and its own offset add up;
    // vertically only the cell's position and the binding's y do.
    return {cell.x + MVGetBindingBarPosition(p.binding) + p.binding.xOffset, cell.y + p.binding.y};
}

// Accepts null and gives null if a link from cell to page is missing. The page's score may itself
// be null, so callers test the result.
const MVScore* MVRangeMarkNodesScore(const MVBindingPosition* p)
{
    const MVBar* bar = p && p->cell ? p->cell->bar : nullptr;
    if (!bar || !bar->system || !bar->system->page)
        return nullptr;
    return bar->system->page->score;
}

// The dashes of octave and guitar lines: round, twice the line width.
LLineStyle MVRangeMarkNodesDashes()
{
    LLineStyle style;
    style.cap = LLineStyle::kCapRound;
    style.cap2 = 2;
    style.dashCap = 0;
    style.lineJoin = LLineStyle::kJoinRound;
    style.dashStyle = LLineStyle::kDashDash;
    style.miterLimit = 10.0f;
    style.dashOffset = 0.0f;
    return style;
}

LDrawTextFormat MVRangeMarkNodesTextFormat()
{
    return LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true);
}

void MVRangeMarkNodesLine(MVPainter& painter, const LGuiColorAlpha& colour, LPointTemplate<float> a,
                          LPointTemplate<float> b, const LLineStyle* style)
{
    LGraphicsPath path;
    path.AddLine(a, b);
    // The width is in stave heights, so the painter must already carry a transform scaled by the
    // stave height, as DrawMatrix provides.
    painter.DrawPath(colour, path, kMVRangeMarkNodesLineWidth, style);
}

// The glyph filled so that its outline covers rect.
void MVRangeMarkNodesFillGlyph(MVPainter& painter, const LGuiColorAlpha& colour, const MVPathManager::Path& glyph,
                               const LBoundingBox2T<float>& rect)
{
    // The glyph is moved, not stretched: its left and bottom edges are brought onto those of rect.
    // A glyph with left bound 0.1 going to a rect with left 2 shifts by 1.9.
    const float dx = rect.left - glyph.bounds.left;
    const float dy = rect.bottom - glyph.bounds.bottom;
    painter.TransformTranslate(dx, dy);
    painter.FillPath(colour, glyph);
    // Translations add up in the painter, so this one takes back the first. Otherwise whatever the
    // caller draws next would be displaced.
    painter.TransformTranslate(-dx, -dy);
}

bool MVRangeMarkNodesInBox(const LMatrix<float>& m, const LBoundingBox2T<float>& box, float x, float y)
{
    // Two opposite corners are transformed and then sorted by min and max, so a mirroring matrix
    // or a rectangle with swapped edges still gives a proper range.
    const LPointTemplate<float> a = m.TransformPoint(box.left, box.top);
    const LPointTemplate<float> b = m.TransformPoint(box.right, box.bottom);
    return x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
}

bool MVRangeMarkNodesNear(const LMatrix<float>& m, LPointTemplate<float> a, LPointTemplate<float> b, float x, float y,
                          float tolerance)
{
    // The segment is compared after its transformation, so the tolerance must be in transformed
    // units too. Callers multiply theirs by the matrix scale.
    return MVIsPointCloseToSegment({x, y}, m.TransformPoint(a), m.TransformPoint(b), tolerance);
}

} // namespace

// --- Hairpin -------------------------------------------------------------------

void MVHairpinNode::UpdateData()
{
    // With an end missing, the points of the last update stay in place.
    if (!m_start || !m_end)
        return;
    const LPointTemplate<float> p = MVRangeMarkNodesPlace(*m_start);
    const LPointTemplate<float> q = MVRangeMarkNodesPlace(*m_end);
    // This is the direction from start to end turned by a right angle. For p = (0, 0) and q = (4,
    // 0) it is (0, 4), and division by the length 4 makes it (0, 1).
    LPointTemplate<float> n{p.y - q.y, q.x - p.x};
    const float length = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
    // Coinciding ends give no direction: the wedge degenerates to points.
    if (length > 0) {
        n.x /= length;
        n.y /= length;
    }
    const float os = m_start->opening;
    const float oe = m_end->opening;
    auto at = [&n](LPointTemplate<float> c, float o) { return LPointTemplate<float>{c.x + o * n.x, c.y + o * n.y}; };
    // A closed start puts the tip in the middle of three points, so one continuous line draws the
    // wedge. With p = (0, 0), q = (4, 0) and openings 0 and 0.5 the points are (4, 0.5), (0, 0)
    // and (4, -0.5). If both ends are closed, this branch folds the wedge onto the line from p to
    // q.
    if (std::fabs(os) < kMVRangeMarkNodesZero) {
        m_points[0] = at(q, oe);
        m_points[1] = p;
        m_points[2] = at(q, -oe);
        m_pointCount = 3;
    } else if (std::fabs(oe) < kMVRangeMarkNodesZero) {
        m_points[0] = at(p, os);
        m_points[1] = q;
        m_points[2] = at(p, -os);
        m_pointCount = 3;
    } else {
        // Four points mean two separate edges, 0 to 1 and 2 to 3. IntersectPoint and EvDraw depend
        // on this order.
        m_points[0] = at(p, os);
        m_points[1] = at(q, oe);
        m_points[2] = at(p, -os);
        m_points[3] = at(q, -oe);
        m_pointCount = 4;
    }
    const MVScore* score = MVRangeMarkNodesScore(m_start);
    // The scale is multiplied into the points themselves, which is sound only because they were
    // all set anew above. The drawing matrix must then not be scaled again.
    m_scale = score ? score->staveHeight : kMVRangeMarkNodesDefaultUnit;
    for (uint64_t i = 0; i < m_pointCount; ++i) {
        m_points[i].x *= m_scale;
        m_points[i].y *= m_scale;
    }
}

LBoundingBox2T<float> MVHairpinNode::GetBoundingRect()
{
    // No points means that no update has succeeded yet, and m_points[0] must not be read.
    if (m_pointCount == 0)
        return {};
    LBoundingBox2T<float> box{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (uint64_t i = 1; i < m_pointCount; ++i)
        MVRangeMarkNodesInclude(box, m_points[i]);
    // The margin of 0.015 is half the line width of 0.03, so the box takes in the stroke around
    // the outer points.
    return MVRangeMarkNodesGrow(box, kMVRangeMarkNodesHairpinMargin * m_scale);
}

MVPickable* MVHairpinNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // The line width is brought to the scale of the transformed points. With a stave height of 8
    // and a matrix scale of 2, the tolerance is 0.03 * 2 * 8 = 0.48.
    const float tolerance = kMVRangeMarkNodesLineWidth * matrix.m[0] * m_scale;
    auto near = [&](uint64_t a, uint64_t b) {
        return MVRangeMarkNodesNear(matrix, m_points[a], m_points[b], x, y, tolerance);
    };
    // The pairs follow the point order set by UpdateData: separate edges for four points, two
    // edges sharing the tip for three.
    if (m_pointCount == 4)
        return near(0, 1) || near(2, 3) ? this : nullptr;
    if (m_pointCount == 3)
        return near(0, 1) || near(1, 2) ? this : nullptr;
    return nullptr;
}

void MVHairpinNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (m_pointCount < 3)
        return;
    LGraphicsPath path;
    // Beginning a second figure keeps the stroke from joining the end of one edge to the start of
    // the other.
    if (m_pointCount == 4) {
        path.BeginFigure(m_points[0]);
        path.LineTo(m_points[1]);
        path.BeginFigure(m_points[2]);
        path.LineTo(m_points[3]);
    } else {
        path.AddLines(m_points, m_pointCount);
    }
    LLineStyle style;
    style.cap = LLineStyle::kCapRound;
    style.lineJoin = LLineStyle::kJoinRound;
    style.dashStyle = LLineStyle::kDashSolid;
    style.miterLimit = 10.0f;
    painter.TransformReset(matrix);
    painter.DrawPath(MVOpaqueColour(GetColor()), path, kMVRangeMarkNodesLineWidth * m_scale, &style);
}

MVCell* MVHairpinNode::GetCell()
{
    if (!m_hairpin || m_hairpin->points.IsEmpty())
        return nullptr;
    MVCell* cell = m_hairpin->GetStart()->cell;
    // A hairpin belongs to a cell only if it starts and ends in it; one that spans cells reports
    // null.
    return cell == m_hairpin->GetEnd()->cell ? cell : nullptr;
}

// --- Line nodes: the shared part ---------------------------------------------

template <class Mark>
bool MVRangeMarkLineNode<Mark>::UpdatePoints()
{
    // Returns false if an end or the score is missing, and the UpdateData methods then leave their
    // own geometry untouched. Points stay in stave heights, with the factor kept apart in m_scale
    // for DrawMatrix and the bounds.
    if (!m_segmentStart || !m_segmentEnd)
        return false;
    m_startPoint = MVRangeMarkNodesPlace(*m_segmentStart);
    m_endPoint = MVRangeMarkNodesPlace(*m_segmentEnd);
    const MVScore* score = MVRangeMarkNodesScore(m_segmentStart);
    if (!score)
        return false;
    m_scale = score->staveHeight;
    return true;
}

template <class Mark>
bool MVRangeMarkLineNode<Mark>::CanDraw() const
{
    // The segment start needs no null test here, since the score lookup copes with null itself.
    return m_mark && m_segmentEnd && MVRangeMarkNodesScore(m_segmentStart);
}

template <class Mark>
LMatrix<float> MVRangeMarkLineNode<Mark>::DrawMatrix(const LMatrix<float>& matrix) const
{
    // Stored points and rectangles are in stave heights, and this matrix takes them to the target.
    // Drawing and picking both use it, so they cannot drift apart in scale.
    LMatrix<float> m = matrix;
    m.Scale(m_scale, m_scale);
    return m;
}

template <class Mark>
MVCell* MVRangeMarkLineNode<Mark>::MarkCell() const
{
    if (!m_mark || m_mark->points.IsEmpty() || !m_segmentStart || !m_segmentEnd)
        return nullptr;
    // The ends compared are those of the whole mark, not of this piece, so each piece of a mark
    // gives the same answer.
    MVCell* cell = m_mark->GetStart()->cell;
    return cell == m_mark->GetEnd()->cell ? cell : nullptr;
}

// The template members are defined in this source file, so these lines produce them for use
// elsewhere. A further mark type needs its own line here.
template class MVRangeMarkLineNode<MVOctaveMark>;
template class MVRangeMarkLineNode<MVPedalLine>;
template class MVRangeMarkLineNode<MVGuitarLine>;
template class MVRangeMarkLineNode<MVVibrato>;

// --- Octave lines --------------------------------------------------------------

void MVOctaveMarkNode::GetContinuedText(LStringShortTemplate<char>& out) const
{
    // Emptied first, so a missing mark or an empty label gives empty text and not a bare pair of
    // brackets. The label pointer itself must not be null, as its first character is read.
    out = "";
    const char* label = m_mark ? MVGetOctaveMarkLabel(m_mark->type) : "";
    if (*label)
        out.sprintf("(%s)", label);
}

void MVOctaveMarkNode::UpdateData()
{
    if (!m_mark || !UpdatePoints())
        return;
    const MVScore* score = MVRangeMarkNodesScore(m_segmentStart);
    // The type gives the first guess for the side. The zone of the segment's end overrules it:
    // zone 3 forces below, zone 0 forces above, and other zones leave the guess.
    m_below = m_mark->type == MVOctaveMark8vb || m_mark->type == MVOctaveMark15mb;
    float y = 0;
    const int zone = m_segmentEnd->GetVerticalZone(y);
    if (zone == 3)
        m_below = true;
    else if (zone == 0)
        m_below = false;
    // Only the piece that opens the mark shows the glyph. Later pieces show the label in brackets,
    // measured with the same score font that EvDraw sets.
    if (AtMarkStart()) {
        m_label = MVRangeMarkNodesOctaveGlyph(m_mark->type).bounds;
    } else {
        LStringShortTemplate<char> text;
        GetContinuedText(text);
        m_label = {};
        if (text.GetLength() > 0) {
            const MVStringSize size = MVMeasureStringFloat(text, score->guitarLineFont, true, true);
            m_label = {0, -size.height, size.width, 0};
        }
    }
    // Up to here the label is relative to the start point. Above the notes it moves down by the
    // hook's 0.5: a line at y = -2 puts the label's origin at -1.5, while below the notes it stays
    // at -2.
    m_label = MVRangeMarkNodesMove(m_label, m_startPoint.x, m_startPoint.y + (m_below ? 0.0f : kMVRangeMarkNodesHook));
}

LBoundingBox2T<float> MVOctaveMarkNode::GetBoundingRect()
{
    LBoundingBox2T<float> box = m_label;
    MVRangeMarkNodesInclude(box, m_startPoint);
    MVRangeMarkNodesInclude(box, m_endPoint);
    // The margin is added in stave heights before scaling, so it grows with the stave.
    return MVRangeMarkNodesScale(MVRangeMarkNodesGrow(box, kMVRangeMarkNodesMargin), m_scale);
}

MVPickable* MVOctaveMarkNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const LMatrix<float> m = DrawMatrix(matrix);
    if (MVRangeMarkNodesInBox(m, m_label, x, y))
        return this;
    // The line starts at the label's right edge. If the end lies at or before that edge, neither
    // line nor hook is drawn, so there is nothing more to hit.
    if (m_endPoint.x <= m_label.right)
        return nullptr;
    const float tolerance = kMVRangeMarkNodesLineWidth * m_scale * matrix.m[0];
    const float hook = m_below ? -kMVRangeMarkNodesHook : kMVRangeMarkNodesHook;
    if (MVRangeMarkNodesNear(m, {m_label.right, m_startPoint.y}, m_endPoint, x, y, tolerance) ||
        MVRangeMarkNodesNear(m, m_endPoint, {m_endPoint.x, m_endPoint.y + hook}, x, y, tolerance))
        return this;
    return nullptr;
}

void MVOctaveMarkNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!CanDraw())
        return;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    painter.TransformReset(DrawMatrix(matrix));
    if (AtMarkStart()) {
        MVRangeMarkNodesFillGlyph(painter, colour, MVRangeMarkNodesOctaveGlyph(m_mark->type), m_label);
    } else if (const MVScore* score = MVRangeMarkNodesScore(m_segmentStart)) {
        LStringShortTemplate<char> text;
        GetContinuedText(text);
        painter.SetFont(score->guitarLineFont);
        painter.DrawText(colour, text, MVRangeMarkNodesTextFormat(), m_label);
    }
    // With the label ending at x = 3 and the end point at 10, the dashes run from 3 to 10; with
    // the end point at 2 the label stands alone.
    if (m_endPoint.x > m_label.right) {
        const LLineStyle dashes = MVRangeMarkNodesDashes();
        MVRangeMarkNodesLine(painter, colour, {m_label.right, m_startPoint.y}, m_endPoint, &dashes);
        // Only the piece that closes the mark gets the hook, which turns down for a line above and
        // up for a line below.
        if (AtMarkEnd())
            MVRangeMarkNodesLine(painter, colour, m_endPoint,
                                 {m_endPoint.x, m_endPoint.y + (m_below ? -kMVRangeMarkNodesHook : kMVRangeMarkNodesHook)},
                                 nullptr);
    }
}

// --- Pedal lines ---------------------------------------------------------------

void MVPedalLineNode::AddPoint(float x, float y)
{
    // Points beyond kMaxPoints are dropped, which keeps the write inside the fixed array.
    if (m_pointCount < kMaxPoints)
        m_points[m_pointCount++] = {x, y};
}

void MVPedalLineNode::UpdateData()
{
    if (!m_mark || !UpdatePoints())
        return;
    // Points are appended below, so the count must return to zero or each update would add to the
    // previous line. The rectangles are emptied because some branches do not set them.
    m_pointCount = 0;
    m_startRect = {};
    m_endRect = {};
    const int32_t type = m_mark->type;
    const bool atStart = AtMarkStart();
    const bool atEnd = AtMarkEnd();
    const LPointTemplate<float> s = m_startPoint;
    const LPointTemplate<float> e = m_endPoint;
    float gap = 0;
    // This relies on the numeric order of the types: those from 0 up to MVPedalLineLift open with
    // a glyph, the others with a slanted stroke.
    if (type >= 0 && type <= MVPedalLineLift) {
        if (atStart)
            m_startRect = MVRangeMarkNodesGlyph("pedal-mark.txt").bounds;
        else if (type != MVPedalLineNoLine)
            m_startRect = MVRangeMarkNodesGlyph("pedal-mark-parentheses.txt").bounds;
        // The width is read before the rectangle is moved into place. A glyph 1.2 wide gives a gap
        // of 1.3, so the line begins 1.3 after the start. The type without a line gets this point
        // too, but a single point is not drawn.
        if (m_startRect.GetWidth() >= kMVRangeMarkNodesZero) {
            gap = m_startRect.GetWidth() + kMVRangeMarkNodesPedalGap;
            AddPoint(s.x + gap, s.y);
        }
        m_startRect = MVRangeMarkNodesMove(m_startRect, s.x, s.y);
    } else {
        if (atStart) {
            // The stroke comes down from a third of a stave height above the line and reaches it
            // 0.192 further right. The gap then marks where the flat part may begin.
            AddPoint(s.x, s.y - kMVRangeMarkNodesLiftHeight);
            AddPoint(s.x + kMVRangeMarkNodesLiftWidth, s.y);
            gap = kMVRangeMarkNodesLiftWidth;
        } else {
            AddPoint(s.x, s.y);
        }
        // A rectangle without size at the start point anchors the bounding box there. An all-zero
        // one would stretch the box to the coordinate origin.
        m_startRect = {s.x, s.y, s.x, s.y};
    }
    if (atEnd && type == MVPedalLineNoLine) {
        const LBoundingBox2T<float>& up = MVRangeMarkNodesGlyph("pedal-up-mark.txt").bounds;
        // The sign is centred on the end but kept clear of the opening glyph. With s.x = 2, a gap
        // of 1.3 and e.x = 3, the centre becomes 3.3.
        const float centre = std::max(e.x, s.x + gap);
        m_endRect = MVRangeMarkNodesMove(up, centre - (up.left + up.right) / 2, e.y);
    } else if (atEnd) {
        if (type == MVPedalLineLift || type == MVPedalLineLiftAgain) {
            // The line leaves the baseline 0.192 before the end and slants up to it. On a very
            // short piece the start of the slant is held at s.x + gap, so the line never runs
            // backwards: s.x = 0, gap = 1.3 and e.x = 1 give a slant from 1.3 to 1.492.
            const float x = std::max(e.x - kMVRangeMarkNodesLiftWidth, s.x + gap);
            AddPoint(x, e.y);
            AddPoint(x + kMVRangeMarkNodesLiftWidth, e.y - kMVRangeMarkNodesLiftHeight);
        } else {
            // The remaining types close with an upright stroke, a third of a stave height tall,
            // again no further left than the end of the opening.
            const float x = std::max(e.x, s.x + gap);
            AddPoint(x, e.y);
            AddPoint(x, e.y - kMVRangeMarkNodesLiftHeight);
        }
    } else if (type != MVPedalLineNoLine && e.x > s.x + gap) {
        // A piece that goes on in another segment just runs to its end, and only if there is room
        // after the opening.
        AddPoint(e.x, e.y);
    }
}

LBoundingBox2T<float> MVPedalLineNode::GetBoundingRect()
{
    LBoundingBox2T<float> box = m_startRect;
    for (uint64_t i = 0; i < m_pointCount; ++i)
        MVRangeMarkNodesInclude(box, m_points[i]);
    // If the box so far has no extent, the closing sign's rectangle replaces it instead of being
    // joined to it.
    if (!m_endRect.IsEmpty())
        box = box.GetWidth() <= 0 && box.GetHeight() <= 0 ? m_endRect : MVRangeMarkNodesUnion(box, m_endRect);
    return MVRangeMarkNodesScale(MVRangeMarkNodesGrow(box, kMVRangeMarkNodesMargin), m_scale);
}

MVPickable* MVPedalLineNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const LMatrix<float> m = DrawMatrix(matrix);
    if (MVRangeMarkNodesInBox(m, m_startRect, x, y))
        return this;
    if (m_endRect.GetWidth() >= 0 && m_endRect.GetHeight() >= 0 && MVRangeMarkNodesInBox(m, m_endRect, x, y))
        return this;
    const float tolerance = kMVRangeMarkNodesLineWidth * m_scale * matrix.m[0];
    // Neighbouring points form the segments, so the loop starts at the second point and does
    // nothing for fewer than two.
    for (uint64_t i = 1; i < m_pointCount; ++i)
        if (MVRangeMarkNodesNear(m, m_points[i - 1], m_points[i], x, y, tolerance))
            return this;
    return nullptr;
}

void MVPedalLineNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!CanDraw())
        return;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    painter.TransformReset(DrawMatrix(matrix));
    // A rectangle without area means that the mark opened with a slanted stroke or with nothing.
    // The glyph is chosen by AtMarkStart just as in UpdateData, and both choices must agree for
    // the rectangle to fit.
    if (m_startRect.GetWidth() > 0 && m_startRect.GetHeight() > 0)
        MVRangeMarkNodesFillGlyph(painter, colour,
                                  MVRangeMarkNodesGlyph(AtMarkStart() ? "pedal-mark.txt" : "pedal-mark-parentheses.txt"),
                                  m_startRect);
    // One point alone, as left by the type without a line, makes no stroke.
    if (m_pointCount >= 2) {
        LGraphicsPath line;
        line.AddLines(m_points, m_pointCount);
        painter.DrawPath(colour, line, kMVRangeMarkNodesLineWidth, nullptr);
    }
    if (m_endRect.GetWidth() > 0 && m_endRect.GetHeight() > 0)
        MVRangeMarkNodesFillGlyph(painter, colour, MVRangeMarkNodesGlyph("pedal-up-mark.txt"), m_endRect);
}

// --- Guitar lines --------------------------------------------------------------

void MVGuitarLineNode::GetContinuedText(LStringShortTemplate<char>& out) const
{
    out = "";
    const char* text = m_mark ? MVGetGuitarLineText(m_mark->type) : "";
    if (*text)
        out.sprintf("(%s)", text);
}

void MVGuitarLineNode::GetText(LStringShortTemplate<char>& out, LFontAttributes& font) const
{
    // Without a score the caller's font is kept, apart from the style being reset on the opening
    // piece. UpdateData and EvDraw both come through here, so the text is measured with the font
    // it is drawn in.
    const MVScore* score = MVRangeMarkNodesScore(m_segmentStart);
    if (score)
        font = score->guitarLineFont;
    if (AtMarkStart()) {
        // The opening text stands upright.
        font.style = 0;
        out = m_mark ? MVGetGuitarLineText(m_mark->type) : "";
    } else {
        GetContinuedText(out);
    }
}

void MVGuitarLineNode::UpdateData()
{
    if (!m_mark || !UpdatePoints())
        return;
    LStringShortTemplate<char> text;
    LFontAttributes font;
    GetText(text, font);
    // Empty text is not measured. Its rectangle has no width, so the dashed line then starts right
    // at the start point.
    const MVStringSize size = text.GetLength() > 0 ? MVMeasureStringFloat(text, font, true, true) : MVStringSize{};
    // The text hangs 0.125 below the start point. With a start at y = 0 and a text height of 0.6,
    // it covers y from -0.475 to 0.125.
    const float bottom = m_startPoint.y + kMVRangeMarkNodesTextDrop;
    m_textRect = {m_startPoint.x, bottom - size.height, m_startPoint.x + size.width, bottom};
}

LBoundingBox2T<float> MVGuitarLineNode::GetBoundingRect()
{
    LBoundingBox2T<float> box = m_textRect;
    MVRangeMarkNodesInclude(box, m_startPoint);
    MVRangeMarkNodesInclude(box, m_endPoint);
    return MVRangeMarkNodesScale(MVRangeMarkNodesGrow(box, kMVRangeMarkNodesMargin), m_scale);
}

MVPickable* MVGuitarLineNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const LMatrix<float> m = DrawMatrix(matrix);
    if (MVRangeMarkNodesInBox(m, m_textRect, x, y))
        return this;
    if (m_endPoint.x <= m_textRect.right)
        return nullptr;
    const float tolerance = kMVRangeMarkNodesLineWidth * m_scale * matrix.m[0];
    const float d = kMVRangeMarkNodesGuitarLine;
    // The type made of dashes alone has no closing stroke. For the others the pick range runs from
    // 0.25 below the end point to 0.5 above it, a little longer than the stroke that is painted.
    const bool hook = m_mark && m_mark->type != MVGuitarLineDashes;
    if (MVRangeMarkNodesNear(m, {m_textRect.right, m_startPoint.y - d}, {m_endPoint.x, m_endPoint.y - d}, x, y,
                             tolerance) ||
        (hook && MVRangeMarkNodesNear(m, {m_endPoint.x, m_endPoint.y + d}, {m_endPoint.x, m_endPoint.y - 2 * d}, x,
                                      y, tolerance)))
        return this;
    return nullptr;
}

void MVGuitarLineNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!CanDraw())
        return;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    painter.TransformReset(DrawMatrix(matrix));
    LStringShortTemplate<char> text;
    LFontAttributes font;
    GetText(text, font);
    if (text.GetLength() > 0) {
        painter.SetFont(font);
        painter.DrawText(colour, text, MVRangeMarkNodesTextFormat(), m_textRect);
    }
    // The dashes run 0.25 above the mark's points and fill only what the text leaves free.
    if (m_endPoint.x > m_textRect.right) {
        const float d = kMVRangeMarkNodesGuitarLine;
        const LLineStyle dashes = MVRangeMarkNodesDashes();
        MVRangeMarkNodesLine(painter, colour, {m_textRect.right, m_startPoint.y - d}, {m_endPoint.x, m_endPoint.y - d},
                             &dashes);
    }
    // The closing stroke rises 0.5 from the end point, so the dashed line at 0.25 meets it
    // halfway. Pieces that continue do not get it.
    if (AtMarkEnd() && m_mark->type != MVGuitarLineDashes)
        MVRangeMarkNodesLine(painter, colour, m_endPoint, {m_endPoint.x, m_endPoint.y - 2 * kMVRangeMarkNodesGuitarLine},
                             nullptr);
}

// --- Vibrato -------------------------------------------------------------------

void MVVibratoNode::UpdateData()
{
    if (!m_mark || !UpdatePoints())
        return;
    // Types other than MVVibratoWave take the empty path here, and EvDraw makes the same choice.
    // The two must match, since the drawing offset is worked out from this rectangle.
    const LBoundingBox2T<float>& glyph = MVRangeMarkNodesGlyph(m_mark->type == MVVibratoWave ? "vibrato.txt" : nullptr).bounds;
    m_glyphRect = MVRangeMarkNodesMove(glyph, m_startPoint.x, m_startPoint.y);
}

uint64_t MVVibratoNode::GetWaveCount() const
{
    const float length = std::max(kMVRangeMarkNodesWave, m_endPoint.x - m_startPoint.x);
    // A length of 1.0 gives 1.0 / 0.22 = 4.5, so 4 waves. The length was raised to at least one
    // wave, so short or reversed marks still show one, and a value that is not finite gives 1 as
    // well.
    const float n = std::floor(length / kMVRangeMarkNodesWave);
    // A damaged length must not run the drawing loop for ever.
    return std::isfinite(n) && n >= 1 ? static_cast<uint64_t>(std::min(n, 100000.0f)) : 1;
}

LBoundingBox2T<float> MVVibratoNode::GetBoundingRect()
{
    LBoundingBox2T<float> box = m_glyphRect;
    MVRangeMarkNodesInclude(box, m_startPoint);
    // The box reaches 0.11 past the end, half the distance between two waves.
    MVRangeMarkNodesInclude(box, {m_endPoint.x + kMVRangeMarkNodesWaveReach, m_endPoint.y});
    return MVRangeMarkNodesScale(MVRangeMarkNodesGrow(box, kMVRangeMarkNodesVibratoMargin), m_scale);
}

MVPickable* MVVibratoNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const float reach = m_endPoint.x + kMVRangeMarkNodesWaveReach;
    // Taking the smallest and largest of all edges keeps the box valid even when the end lies left
    // of the start.
    const LBoundingBox2T<float> box{
        std::min({m_startPoint.x, m_glyphRect.left, m_glyphRect.right, reach}),
        std::min({m_startPoint.y, m_glyphRect.top, m_glyphRect.bottom, m_endPoint.y}),
        std::max({m_startPoint.x, m_glyphRect.left, m_glyphRect.right, reach}),
        std::max({m_startPoint.y, m_glyphRect.top, m_glyphRect.bottom, m_endPoint.y})};
    return MVRangeMarkNodesInBox(DrawMatrix(matrix), box, x, y) ? this : nullptr;
}

void MVVibratoNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!CanDraw())
        return;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    painter.TransformReset(DrawMatrix(matrix));
    const MVPathManager::Path& glyph = MVRangeMarkNodesGlyph(m_mark->type == MVVibratoWave ? "vibrato.txt" : nullptr);
    const float dx = m_glyphRect.left - glyph.bounds.left;
    const float dy = m_glyphRect.bottom - glyph.bounds.bottom;
    painter.TransformTranslate(dx, dy);
    painter.FillPath(colour, glyph);
    const uint64_t n = GetWaveCount();
    // The first wave is already painted, so the loop starts at 1. Each translation adds to the one
    // before: four waves stand at 0, 0.22, 0.44 and 0.66. The shift is not undone, so later
    // drawing has to reset the transform, as the EvDraw methods here do.
    for (uint64_t i = 1; i < n; ++i) {
        painter.TransformTranslate(kMVRangeMarkNodesWave, 0);
        painter.FillPath(colour, glyph);
    }
}

// --- Scene nodes of the marks ----------------------------------------------------

MVSceneNode* MVHairpin::CreateSceneNode(const MVHairpinPoint* start, const MVHairpinPoint* end)
{
    // Gives null instead of throwing when memory runs out. The node receives the addresses of the
    // mark and both points, so these must outlive it or the links must be cleared first.
    return new (std::nothrow) MVHairpinNode(this, start, end);
}

MVSceneNode* MVOctaveMark::CreateSceneNode(const MVBindingPosition* start, const MVBindingPosition* end)
{
    return new (std::nothrow) MVOctaveMarkNode(this, start, end);
}

MVSceneNode* MVPedalLine::CreateSceneNode(const MVBindingPosition* start, const MVBindingPosition* end)
{
    return new (std::nothrow) MVPedalLineNode(this, start, end);
}

MVSceneNode* MVGuitarLine::CreateSceneNode(const MVBindingPosition* start, const MVBindingPosition* end)
{
    return new (std::nothrow) MVGuitarLineNode(this, start, end);
}

MVSceneNode* MVVibrato::CreateSceneNode(const MVBindingPosition* start, const MVBindingPosition* end)
{
    return new (std::nothrow) MVVibratoNode(this, start, end);
}

// Brings the mark's nodes under root up to date. Points 2i and 2i + 1 bound piece i, and links[i]
// holds its nodes. Node must be the class that the mark's CreateSceneNode makes, because the
// result is cast to it unchecked.
template <class Type, class Point>
template <class Node>
void MVRangeMark<Type, Point>::UpdateScene(MVSceneNode* root)
{
    if (!root)
        return;
    // Only full pairs count: five points make two pieces and the last point is ignored.
    const uint64_t pieces = points.GetCount() / 2;
    // Too few links or changed segments discard the whole list, since an old link could hold a
    // node made for other end points.
    if (links.GetCount() < pieces || bSegmentsChanged) {
        ClearLinks();
        while (links.GetCount() < pieces) {
            MVNodeLink* link = new (std::nothrow) MVNodeLink;
            if (!link || !links.Add(link)) {
                // If the link was allocated but could not be added, nothing else owns it, so it is
                // deleted here. The remaining pieces go without nodes until a later call finds too
                // few links and tries again.
                delete link;
                break;
            }
        }
        bSegmentsChanged = false;
    }
    // Both limits are needed because the list may have been left shorter than the number of
    // pieces.
    for (uint64_t i = 0; i < pieces && i < links.GetCount(); ++i) {
        Point* start = points[2 * i];
        Point* end = points[2 * i + 1];
        MVNodeLink* link = links[i];
        const MVBar* bar = start && start->cell ? start->cell->bar : nullptr;
        MVSystem* system = bar ? bar->system : nullptr;
        if (!link || !end || !system)
            continue;
        // The system can have nodes under several roots, so the one for this root is looked up. If
        // there is none, the piece hangs directly under root.
        const MVNodeLink::Item* systemItem = system->link.Find(root);
        MVSceneNode* systemNode = systemItem ? systemItem->GetNode() : nullptr;
        MVNodeLink::Item* item = MVSceneEnsureIn(
            *link, root, systemNode ? systemNode : root,
            [this, start, end]() -> MVSceneNode* { return CreateSceneNode(start, end); }, true);
        // A piece that is not dirty keeps its stored geometry and position.
        if (!item || !item->IsDirty())
            continue;
        Node* node = static_cast<Node*>(item->GetNode());
        node->Update();
        // The points are computed relative to their system, so the node has to sit at the system
        // node's position for them to land correctly.
        if (systemNode)
            node->SetPositionAbsolute(systemNode->GetPositionX(), systemNode->GetPositionY());
        node->UpdateData();
        // Update runs once more after the geometry has been rebuilt. The flag is cleared last, so
        // the piece is skipped from then on until something marks it dirty again.
        node->Update();
        item->SetDirty(false);
    }
}

void MVHairpin::UpdateScene(MVSceneNode* root)
{
    // The base class has to be named, because this method hides the template of the same name.
    // MVHairpinNode matches what MVHairpin::CreateSceneNode makes, as the cast in the template
    // demands.
    MVRangeMark::UpdateScene<MVHairpinNode>(root);
}

void MVOctaveMark::UpdateScene(MVSceneNode* root)
{
    MVRangeMark::UpdateScene<MVOctaveMarkNode>(root);
}

void MVPedalLine::UpdateScene(MVSceneNode* root)
{
    MVRangeMark::UpdateScene<MVPedalLineNode>(root);
}

void MVGuitarLine::UpdateScene(MVSceneNode* root)
{
    MVRangeMark::UpdateScene<MVGuitarLineNode>(root);
}

void MVVibrato::UpdateScene(MVSceneNode* root)
{
    // Changing the node class here means changing it in MVVibrato::CreateSceneNode as well; the
    // compiler does not check that the two agree.
    MVRangeMark::UpdateScene<MVVibratoNode>(root);
}
