/*
 * Copies paints and point lists, records path commands, turns them into a graphics path and owns
 * the image's elements. A path is stored as absolute commands and replayed later by
 * ConvertToGraphicsPath, which tracks the current point because curves and arcs store no start of
 * their own. Arcs pass through LVectorImageConvertEndPointToCenter, and where that fails a
 * straight line takes their place.
 */
#include "library/images/LVectorImage.h"

#include <cmath>

namespace {

constexpr double kVectorPi = 3.14159265358979323846;

}  // namespace

void LVectorImageBrushInfoCopy(LBrushInfo& to, const LBrushInfo& from)
{
    if (&to == &from)
        return;
    to.type = from.type;
    to.colour = from.colour;
    for (int i = 0; i < 4; ++i)
        to.gradient[i] = from.gradient[i];
    // The arrays hold 20 stops, so a count of 25 becomes 20 and -3 becomes 0. Stops in the target
    // beyond the count keep their old values.
    int32_t count = from.stopCount;
    count = count < 0 ? 0 : (count > kLBrushInfoMaxStops ? kLBrushInfoMaxStops : count);
    to.stopCount = count;
    for (int32_t i = 0; i < count; ++i) {
        to.stopOffsets[i] = from.stopOffsets[i];
        to.stopColours[i] = from.stopColours[i];
    }
    to.matrix = from.matrix;
}

void LVectorImageStrokeInfo::SetDashArray(const float* values, uint64_t count)
{
    // Null values or a count of 0 thus leave no pattern. values must not point into dashes, which
    // is emptied before they are read.
    dashes.SetArrayCapacityNoCopy(0);
    if (!values || count == 0)
        return;
    dashes.SetArrayCapacityNoCopy(count);
    if (dashes.GetCapacity() < count)
        return;
    for (uint64_t i = 0; i < count; ++i)
        dashes.Add(values[i]);
}

bool LVectorImagePath::AddCommand(int32_t type, const float* values, int32_t count)
{
    LVectorImagePathCommand command;
    command.type = type;
    // Seven values are what an arc needs. Missing ones stay 0, which lets the conversion read
    // fixed positions without looking at count.
    command.count = count < 0 ? 0 : (count > 7 ? 7 : count);
    for (int32_t i = 0; i < command.count; ++i)
        command.values[i] = values[i];
    return commands.Add(command);
}

void LVectorImagePath::ConvertToGraphicsPath(LGraphicsPath& path) const
{
    LPointTemplate<float> current;
    bool haveCurrent = false;
    for (const LVectorImagePathCommand& c : commands) {
        const float* v = c.values;
        switch (c.type) {
        case kLVectorImagePathMove:
            path.BeginFigure(v[0], v[1]);
            current = {v[0], v[1]};
            haveCurrent = true;
            break;
        case kLVectorImagePathLine:
            path.LineTo(v[0], v[1]);
            current = {v[0], v[1]};
            haveCurrent = true;
            break;
        case kLVectorImagePathCubic:
            // After a close no figure is open, so the curve has to open one at its start, the
            // current point.
            if (!path.IsFigureOpen())
                path.BeginFigure(current);
            path.BezierTo({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
            current = {v[4], v[5]};
            haveCurrent = true;
            break;
        case kLVectorImagePathQuadratic:
            if (!path.IsFigureOpen())
                path.BeginFigure(current);
            LGraphicsPathAddQuadraticBezier(path, current, {v[0], v[1]}, {v[2], v[3]});
            current = {v[2], v[3]};
            haveCurrent = true;
            break;
        case kLVectorImagePathArc: {
            const LPointTemplate<float> end{v[5], v[6]};
            // Copies, since the conversion may enlarge the radii and the arc's box is built from
            // the enlarged ones.
            float rx = v[0], ry = v[1];
            LPointTemplate<float> centre;
            float start = 0, sweep = 0;
            if (!path.IsFigureOpen())
                path.BeginFigure(current);
            if (haveCurrent && LVectorImageConvertEndPointToCenter(current, end, v[3] != 0, v[4] != 0, rx, ry, v[2],
                                                                   centre, start, sweep))
                LGraphicsPathAddArcWithAngle(path, centre.x - rx, centre.y - ry, 2 * rx, 2 * ry, start, sweep, v[2]);
            else
                path.LineTo(end);
            current = end;
            haveCurrent = true;
            break;
        }
        case kLVectorImagePathClose:
            path.CloseFigure();
            break;
        default:
            break;
        }
        if (c.type == kLVectorImagePathClose) {
            // The current point returns to the figure's start, which the
            // last move set.
            for (uint64_t i = &c - commands.GetItems(); i-- > 0;) {
                if (commands[i].type == kLVectorImagePathMove) {
                    current = {commands[i].values[0], commands[i].values[1]};
                    break;
                }
            }
        }
    }
}

bool LVectorImageConvertEndPointToCenter(const LPointTemplate<float>& start, const LPointTemplate<float>& end,
                                         bool largeArc, bool sweep, float& rxInOut, float& ryInOut, float rotation,
                                         LPointTemplate<float>& centre, float& startAngle, float& sweepAngle)
{
    sweepAngle = 0;
    startAngle = 0;
    double rx = std::fabs(double(rxInOut));
    double ry = std::fabs(double(ryInOut));
    if (!std::isfinite(rx) || !std::isfinite(ry) || rx <= 0 || ry <= 0 || (start.x == end.x && start.y == end.y))
        return false;
    const double phi = double(rotation) * kVectorPi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (double(start.x) - end.x) / 2.0, dy = (double(start.y) - end.y) / 2.0;
    // Half the chord, seen from its midpoint and turned into the ellipse's own axes.
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small for the chord grow just enough to reach it.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // With radii of 20 and a chord of 100, lambda is 2500 / 400 = 6.25, so both radii grow by 2.5
    // to 50 and the centre falls on the chord's midpoint.
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can leave num slightly below 0 once the radii have grown; the test keeps that out
    // of the square root.
    double coefficient = den > 0 && num > 0 ? std::sqrt(num / den) : 0;
    // Two centres are possible, and the flags choose one. From (10,0) to (0,10) with radius 10 and
    // the small arc, sweep on gives (0,0) and sweep off (10,10).
    if (largeArc == sweep)
        coefficient = -coefficient;
    const double cx1 = coefficient * rx * y1 / ry;
    const double cy1 = -coefficient * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (double(start.x) + end.x) / 2.0;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (double(start.y) + end.y) / 2.0;

    const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    const double theta1 = std::atan2(uy, ux);
    double delta = std::atan2(vy, vx) - theta1;
    // A full turn brings delta to the sign that sweep asks for. The arc around (10,10) above runs
    // from -90 to 180 degrees, so its 270 becomes -90.
    if (sweep && delta < 0)
        delta += 2 * kVectorPi;
    else if (!sweep && delta > 0)
        delta -= 2 * kVectorPi;

    // The path's arcs take geometric angles on the unrotated ellipse, not
    // the ellipse parameter.
    const double geoStart = std::atan2(ry * std::sin(theta1), rx * std::cos(theta1));
    const double geoEnd = std::atan2(ry * std::sin(theta1 + delta), rx * std::cos(theta1 + delta));
    // atan2 wraps at 180 degrees, so the sign has to follow delta again: from 170 to -170 is -340,
    // which becomes 20.
    double geoSweep = geoEnd - geoStart;
    if (delta > 0 && geoSweep <= 0)
        geoSweep += 2 * kVectorPi;
    else if (delta < 0 && geoSweep >= 0)
        geoSweep -= 2 * kVectorPi;

    centre = {float(cx), float(cy)};
    rxInOut = float(rx);
    ryInOut = float(ry);
    startAngle = float(geoStart * 180.0 / kVectorPi);
    sweepAngle = float(geoSweep * 180.0 / kVectorPi);
    return true;
}

bool LVectorImageListCopyToArray(const LVector<LPointTemplate<float>>& list, LSizedArray<LPointTemplate<float>>& array)
{
    const uint64_t n = list.GetCount();
    if (n == 0) {
        array.SetArrayCapacity(0);
        return true;
    }
    if (!array.SetArrayCapacity(n))
        return false;
    for (uint64_t i = 0; i < n; ++i)
        array[i] = list[i];
    array.SetSize(n);
    return true;
}

bool LVectorImage::Append(LVectorImageElement* element)
{
    if (!element)
        return false;
    if (!elements.Add(element)) {
        // The caller has given the element up either way and must not use it after false.
        delete element;
        return false;
    }
    return true;
}

void LVectorImage::Clear()
{
    for (LVectorImageElement* e : elements)
        delete e;
    // Emptied after the deletes, so that a second Clear, such as the destructor's, finds nothing
    // to delete again.
    elements.SetArrayCapacityNoCopy(0);
}
