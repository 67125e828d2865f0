#pragma once

#include <cstdint>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

// A vector path of move, line, quadratic and cubic curve and close
// elements. Every call tolerates a missing path: setters do nothing and
// queries answer the empty value. Points that are not finite are dropped,
// and a path stops growing at PPathMaxElements.

enum class PPathElementType : int {
    MoveToPoint = 0,
    AddLineToPoint = 1,
    AddQuadCurveToPoint = 2,
    AddCurveToPoint = 3,
    CloseSubpath = 4,
};

struct PPathElement {
    PPathElementType type = PPathElementType::MoveToPoint;
    // Move and line: one point; quadratic: control, end; cubic: two
    // controls, end; close: none.
    PPoint points[3];
};

constexpr uint64_t PPathMaxElements = 16u * 1024u * 1024u;

class PPath;

// New paths start with one reference owned by the caller.
PPath* PPathCreateMutable();
PPath* PPathCreateMutableCopy(const PPath* path);
PPath* PPathRetain(PPath* path);
void PPathRelease(const PPath* path);

// The optional transform is applied to the given points.
void PPathMoveToPoint(PPath* path, const PAffineTransform* m, double x, double y);
void PPathAddLineToPoint(PPath* path, const PAffineTransform* m, double x, double y);
void PPathAddQuadCurveToPoint(PPath* path, const PAffineTransform* m, double cx, double cy,
                              double x, double y);
void PPathAddCurveToPoint(PPath* path, const PAffineTransform* m, double c1x, double c1y,
                          double c2x, double c2y, double x, double y);
void PPathCloseSubpath(PPath* path);
void PPathAddRect(PPath* path, const PAffineTransform* m, PRect rect);
void PPathAddEllipseInRect(PPath* path, const PAffineTransform* m, PRect rect);
void PPathAddPath(PPath* path, const PAffineTransform* m, const PPath* other);

bool PPathIsEmpty(const PPath* path);
uint64_t PPathGetElementCount(const PPath* path);
// False past the end or without a path.
bool PPathGetElement(const PPath* path, uint64_t index, PPathElement* element);
PPoint PPathGetCurrentPoint(const PPath* path);
// The box of all points, control points included; PRectNull when empty.
PRect PPathGetBoundingBox(const PPath* path);

class PPath : public PObject {
public:
    PPath();

    // For the drawing context, which replays elements without copying.
    const PPathElement* GetElements() const;
    uint64_t GetCount() const;
    void Append(const PPathElement& element);
    // Empties the path, keeping its room.
    void Clear();

protected:
    ~PPath() override;

private:
    friend PPoint PPathGetCurrentPoint(const PPath*);
    struct Store;
    Store* m_store;
    PPoint m_start;
    PPoint m_current;
    bool m_hasCurrent = false;
};
