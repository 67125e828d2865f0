/*
 * Keeps rectangles and circles as plain numbers in one list and replays them into a graphics path
 * on request.
 */
#include "app/scene/MVShapeOutline.h"

bool MVShapeOutline::AddRectangle(float left, float top, float width, float height)
{
    return m_shapes.Add(Shape{left, top, width, height, false});
}

bool MVShapeOutline::AddCircle(float cx, float cy, float r)
{
    // The radius fills c and d alike; AppendTo reads only c for a circle.
    return m_shapes.Add(Shape{cx, cy, r, r, true});
}

void MVShapeOutline::AppendTo(LGraphicsPath& path) const
{
    for (const Shape& shape : m_shapes) {
        if (shape.circle)
            path.AddCircle(shape.a, shape.b, shape.c);
        else
            path.AddRectangle(shape.a, shape.b, shape.c, shape.d);
    }
}

LGraphicsPath MVShapeOutline::ToPath() const
{
    LGraphicsPath path;
    AppendTo(path);
    return path;
}
