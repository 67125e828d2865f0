#pragma once

#include <cstdint>

#include "library/core/LVector.h"
#include "library/graphics/LGraphicsPath.h"

// An outline made of rectangles and circles only, kept as their numbers:
// a score holds hundreds of thousands of bar lines and dots, and a path
// spends several blocks on every figure. The path is made when drawn.
class MVShapeOutline {
public:
    void Clear() { m_shapes.SetCount(0); }
    bool IsEmpty() const { return m_shapes.GetCount() == 0; }
    // As the path's calls of the same names; false without memory.
    bool AddRectangle(float left, float top, float width, float height);
    bool AddCircle(float cx, float cy, float r);
    // The figures appended to path in the order they were added.
    void AppendTo(LGraphicsPath& path) const;
    LGraphicsPath ToPath() const;

private:
    struct Shape {
        float a, b, c, d;
        bool circle;
    };
    LVector<Shape> m_shapes;
};
