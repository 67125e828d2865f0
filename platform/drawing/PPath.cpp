/*
 * Records a vector path as a flat list of elements and answers questions about it. The adding
 * functions transform their points first and then go through Append, the one place that checks
 * elements and keeps the figure's start and the current point in step with the list. Append puts a
 * move before a segment that has no current point, so a path that isn't empty begins with a move.
 * Copying and joining paths replay elements through Append too, which rebuilds that state.
 */
#include "platform/drawing/PPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

struct PPath::Store {
    std::vector<PPathElement> elements;
};

namespace {

PPoint PPathApply(const PAffineTransform* m, double x, double y)
{
    const PPoint p{x, y};
    return m ? PPointApplyAffineTransform(p, *m) : p;
}

bool PPathFinite(const PPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

PPath::PPath() : m_store(new PPath::Store) {}

PPath::~PPath()
{
    delete m_store;
}

// The pointer is good only until the path next grows or is destroyed, since appending can move the
// storage.
const PPathElement* PPath::GetElements() const
{
    return m_store->elements.data();
}

uint64_t PPath::GetCount() const
{
    return m_store->elements.size();
}

void PPath::Clear()
{
    m_store->elements.clear();
    // The old start and current points stay in place but count for nothing while this is false;
    // the next element kept sets them through a move.
    m_hasCurrent = false;
}

void PPath::Append(const PPathElement& element)
{
    const int n = element.type == PPathElementType::CloseSubpath          ? 0
                  : element.type == PPathElementType::AddQuadCurveToPoint ? 2
                  : element.type == PPathElementType::AddCurveToPoint     ? 3
                                                                          : 1;
    // Checked after the transform, so a finite point that overflows under it is refused too. One
    // bad point drops the whole element, since a curve cannot do without it.
    for (int i = 0; i < n; ++i)
        if (!PPathFinite(element.points[i]))
            return;
    if (m_store->elements.size() >= PPathMaxElements)
        return;
    // A close with no figure has nothing to close. Otherwise the current point goes back to the
    // figure's start: after move (0,0), line (5,0), close, a further line runs from (0,0).
    if (element.type == PPathElementType::CloseSubpath) {
        if (!m_hasCurrent)
            return;
        m_current = m_start;
    } else if (element.type != PPathElementType::MoveToPoint && !m_hasCurrent) {
        // A segment needs a start: the first point begins the figure.
        PPathElement move;
        // On an empty path a line to (3,4) becomes just a move to (3,4). A quadratic with control
        // (1,1) and end (2,0) becomes a move to (1,1) followed by the whole curve.
        move.points[0] = element.points[0];
        Append(move);
        if (element.type == PPathElementType::AddLineToPoint)
            return;
    }
    m_store->elements.push_back(element);
    if (element.type == PPathElementType::MoveToPoint)
        m_start = element.points[0];
    if (n)
        m_current = element.points[n - 1];
    m_hasCurrent = true;
}

PPath* PPathCreateMutable()
{
    return new PPath;
}

PPath* PPathCreateMutableCopy(const PPath* path)
{
    if (!path)
        return nullptr;
    PPath* copy = new PPath;
    PPathAddPath(copy, nullptr, path);
    return copy;
}

PPath* PPathRetain(PPath* path)
{
    if (path)
        path->Retain();
    return path;
}

void PPathRelease(const PPath* path)
{
    if (path)
        const_cast<PPath*>(path)->Release();
}

void PPathMoveToPoint(PPath* path, const PAffineTransform* m, double x, double y)
{
    if (!path)
        return;
    PPathElement e;
    e.type = PPathElementType::MoveToPoint;
    e.points[0] = PPathApply(m, x, y);
    path->Append(e);
}

void PPathAddLineToPoint(PPath* path, const PAffineTransform* m, double x, double y)
{
    if (!path)
        return;
    PPathElement e;
    e.type = PPathElementType::AddLineToPoint;
    e.points[0] = PPathApply(m, x, y);
    path->Append(e);
}

void PPathAddQuadCurveToPoint(PPath* path, const PAffineTransform* m, double cx, double cy,
                              double x, double y)
{
    if (!path)
        return;
    PPathElement e;
    e.type = PPathElementType::AddQuadCurveToPoint;
    e.points[0] = PPathApply(m, cx, cy);
    e.points[1] = PPathApply(m, x, y);
    path->Append(e);
}

void PPathAddCurveToPoint(PPath* path, const PAffineTransform* m, double c1x, double c1y,
                          double c2x, double c2y, double x, double y)
{
    if (!path)
        return;
    PPathElement e;
    e.type = PPathElementType::AddCurveToPoint;
    e.points[0] = PPathApply(m, c1x, c1y);
    e.points[1] = PPathApply(m, c2x, c2y);
    e.points[2] = PPathApply(m, x, y);
    path->Append(e);
}

void PPathCloseSubpath(PPath* path)
{
    if (!path)
        return;
    PPathElement e;
    e.type = PPathElementType::CloseSubpath;
    path->Append(e);
}

// A negative width or height is kept as given: the corners still join up, but one negative side
// reverses the winding, which matters under the nonzero fill rule.
void PPathAddRect(PPath* path, const PAffineTransform* m, PRect rect)
{
    if (!path)
        return;
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    PPathMoveToPoint(path, m, x, y);
    PPathAddLineToPoint(path, m, x + w, y);
    PPathAddLineToPoint(path, m, x + w, y + h);
    PPathAddLineToPoint(path, m, x, y + h);
    PPathCloseSubpath(path);
}

void PPathAddEllipseInRect(PPath* path, const PAffineTransform* m, PRect rect)
{
    if (!path)
        return;
    // Four cubic quarters, each control at the usual circle constant.
    const double k = 0.5522847498307936;
    const PRect r = PRectStandardize(rect);
    // For a rect at (0,0) of 100 by 50 the radii are 50 and 25 and the centre is (50,25). The
    // figure starts at (100,25), and the first quarter ends at (50,50) with controls near
    // (100,38.8) and (77.6,50).
    const double rx = r.size.width / 2, ry = r.size.height / 2;
    const double cx = r.origin.x + rx, cy = r.origin.y + ry;
    PPathMoveToPoint(path, m, cx + rx, cy);
    PPathAddCurveToPoint(path, m, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    PPathAddCurveToPoint(path, m, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    PPathAddCurveToPoint(path, m, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    PPathAddCurveToPoint(path, m, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    PPathCloseSubpath(path);
}

void PPathAddPath(PPath* path, const PAffineTransform* m, const PPath* other)
{
    if (!path || !other)
        return;
    // Adding a path to itself copies the elements as they were.
    const uint64_t count = other->GetCount();
    std::vector<PPathElement> copy;
    const PPathElement* elements = other->GetElements();
    // Appending can move the vector's storage and leave this pointer dangling, hence the copy. The
    // count is taken before the loop, or a path added to itself would keep growing as it is read.
    if (other == path) {
        copy.assign(elements, elements + count);
        elements = copy.data();
    }
    for (uint64_t i = 0; i < count; ++i) {
        PPathElement e = elements[i];
        if (m)
            for (PPoint& p : e.points)
                p = PPointApplyAffineTransform(p, *m);
        path->Append(e);
    }
}

bool PPathIsEmpty(const PPath* path)
{
    return !path || path->GetCount() == 0;
}

uint64_t PPathGetElementCount(const PPath* path)
{
    return path ? path->GetCount() : 0;
}

bool PPathGetElement(const PPath* path, uint64_t index, PPathElement* element)
{
    if (!path || !element || index >= path->GetCount())
        return false;
    *element = path->GetElements()[index];
    return true;
}

PPoint PPathGetCurrentPoint(const PPath* path)
{
    if (!path || !path->m_hasCurrent)
        return PPoint{};
    return path->m_current;
}

PRect PPathGetBoundingBox(const PPath* path)
{
    if (PPathIsEmpty(path))
        return PRectNull();
    // The first point replaces these infinities, and the leading move guarantees one. Control
    // points can widen the box: move (0,0), control (5,10), end (10,0) gives a height of 10,
    // though the curve rises only to 5.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    const PPathElement* elements = path->GetElements();
    for (uint64_t i = 0; i < path->GetCount(); ++i) {
        const PPathElement& e = elements[i];
        const int n = e.type == PPathElementType::CloseSubpath          ? 0
                      : e.type == PPathElementType::AddQuadCurveToPoint ? 2
                      : e.type == PPathElementType::AddCurveToPoint     ? 3
                                                                        : 1;
        for (int k = 0; k < n; ++k) {
            minX = std::min(minX, e.points[k].x);
            minY = std::min(minY, e.points[k].y);
            maxX = std::max(maxX, e.points[k].x);
            maxY = std::max(maxY, e.points[k].y);
        }
    }
    return PRectMake(minX, minY, maxX - minX, maxY - minY);
}
