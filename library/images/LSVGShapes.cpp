// The SVG reader's geometry elements: path data, line, rect, circle,
// ellipse, polyline and polygon.

#include <cmath>
#include <cstring>

#include "library/images/LSVGReader.h"

namespace {

// Turns the shape elements of an SVG document into vector image elements, or into outlines
// gathered in m_workPath when the record on top of the stack is in path mode. The shape methods
// share one sequence: decode the attributes, leave unless geometry is wanted, resolve percentages,
// map the coordinates, build the brushes, then emit or append. When the record is clipped,
// coordinates are mapped through its transform here and the transform is then reset, so that it is
// not applied twice. The shapes also grow the picture's bounding box, mostly point by point, as
// they are read.
constexpr float kSVGShapeEpsilon = 1.1920929e-7f;

}  // namespace

// Applies the record's transform only when it is clipped. Otherwise the point stays in the
// element's own coordinates and the transform is left in the record. Call it before the transform
// is reset to identity, or the point comes back unmapped.
LPointTemplate<float> LSVGReaderBase::MapPoint(float x, float y) const
{
    const LSVGAttribute* a = m_stack.Top();
    if (!a->clipped)
        return {x, y};
    return a->transform.TransformPoint(x, y);
}

// Maps an offset instead of a place, so the translation in m[12] and m[13] is left out. With scale
// 2 and shift 10, the offset (5, 0) becomes (10, 0), where MapPoint would give (20, 10).
LPointTemplate<float> LSVGReaderBase::MapVector(float x, float y) const
{
    const LSVGAttribute* a = m_stack.Top();
    if (!a->clipped)
        return {x, y};
    const float* m = a->transform.m;
    return {x * m[0] + y * m[4], x * m[1] + y * m[5]};
}

void LSVGReaderBase::DecodeSVGElementLine(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    // In any other mode the attributes have been decoded into the record, but no geometry results.
    if (!InPathOrDrawMode())
        return;
    // Must come before any length is read: a percentage is held divided by 100, so 50% would
    // otherwise be used as the coordinate 0.5.
    ConvertPercentToReal();
    LSVGAttribute* a = m_stack.Top();
    const LPointTemplate<float> p1 = MapPoint(a->x1.value, a->y1.value);
    const LPointTemplate<float> p2 = MapPoint(a->x2.value, a->y2.value);
    // The end points already contain the transform. Resetting it must wait until both are mapped.
    if (a->clipped)
        a->transform.SetIdentity();
    CreateFillStrokeBrushInfo();
    if (a->mode == LSVGAttribute::kModePath) {
        m_workPath.AddLine(p1, p2);
    } else {
        // When memory runs out the line is left out of the picture, yet its end points still count
        // towards the bounding box below.
        LVectorImageLine* line = new (std::nothrow) LVectorImageLine;
        if (line) {
            line->x1.value = p1.x;
            line->y1.value = p1.y;
            line->x2.value = p2.x;
            line->y2.value = p2.y;
            line->bounds[0] = p1.x;
            line->bounds[1] = p1.y;
            line->bounds[2] = p2.x;
            line->bounds[3] = p2.y;
            Emit(line);
        }
    }
    UpdateSVGBoundingBox(p1);
    UpdateSVGBoundingBox(p2);
}

void LSVGReaderBase::DecodeSVGElementRect(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    if (!InPathOrDrawMode())
        return;
    ConvertPercentToReal();
    LSVGAttribute* a = m_stack.Top();
    const LPointTemplate<float> origin = MapPoint(a->x.value, a->y.value);
    float w = a->width.value, h = a->height.value;
    LPointTemplate<float> radii{a->rx.value, a->ry.value};
    if (a->clipped) {
        // The opposite corner is mapped from the unmapped width and height, and the new size is
        // the difference. With x = 1, w = 4, scale 2 and shift 10, the origin is at 12 and the
        // corner at 20, so w becomes 8.
        const LPointTemplate<float> corner = MapPoint(a->x.value + w, a->y.value + h);
        w = corner.x - origin.x;
        h = corner.y - origin.y;
        // Radii are lengths, so they are mapped without the translation.
        radii = MapVector(radii.x, radii.y);
        a->transform.SetIdentity();
    }
    // The record began as a copy of its parent's, box included, so this shape's own box is stored
    // before the brushes are built.
    a->elementBox[0] = origin.x;
    a->elementBox[1] = origin.y;
    a->elementBox[2] = w;
    a->elementBox[3] = h;
    CreateFillStrokeBrushInfo();
    if (a->mode == LSVGAttribute::kModePath) {
        m_workPath.AddRectangle(origin.x, origin.y, w, h);
    } else {
        LVectorImageRect* rect = new (std::nothrow) LVectorImageRect;
        if (rect) {
            rect->x.value = origin.x;
            rect->y.value = origin.y;
            rect->width.value = w;
            rect->height.value = h;
            rect->rx.value = radii.x;
            rect->ry.value = radii.y;
            rect->bounds[0] = origin.x;
            rect->bounds[1] = origin.y;
            rect->bounds[2] = origin.x + w;
            rect->bounds[3] = origin.y + h;
            Emit(rect);
        }
    }
    UpdateSVGBoundingBox(origin);
    UpdateSVGBoundingBox({origin.x + w, origin.y});
    UpdateSVGBoundingBox({origin.x, origin.y + h});
    UpdateSVGBoundingBox({origin.x + w, origin.y + h});
}

// Serves both circle and ellipse. A circle takes both radii from r and ignores rx and ry.
void LSVGReaderBase::DecodeSVGElementEllipse(const LXMLElement& element, bool circle)
{
    DecodeSVGElementAttribute(element, false);
    if (!InPathOrDrawMode())
        return;
    ConvertPercentToReal();
    LSVGAttribute* a = m_stack.Top();
    const float cx = a->cx.value, cy = a->cy.value;
    float rx = circle ? a->r.value : a->rx.value;
    float ry = circle ? a->r.value : a->ry.value;
    const LPointTemplate<float> centre = MapPoint(cx, cy);
    if (a->clipped) {
        // Maps a point two radii away from the centre and halves the distance. With cx = 5, rx = 3
        // and scale 2, the centre is at 10 and the far point at 22, which gives a radius of 6.
        const LPointTemplate<float> far = MapPoint(cx + 2 * rx, cy + 2 * ry);
        const float hx = (far.x - centre.x) / 2, hy = (far.y - centre.y) / 2;
        if (circle) {
            // A circle has a single radius, so the larger of the two is kept when the axes scale
            // differently: r = 3 under scales 2 and 1 gives 6 and 3, and becomes 6.
            rx = ry = hx > hy ? hx : hy;
        } else {
            rx = hx;
            ry = hy;
        }
        a->transform.SetIdentity();
    }
    a->elementBox[0] = centre.x - rx;
    a->elementBox[1] = centre.y - ry;
    a->elementBox[2] = 2 * rx;
    a->elementBox[3] = 2 * ry;
    CreateFillStrokeBrushInfo();
    if (a->mode == LSVGAttribute::kModePath) {
        m_workPath.AddEllipse(centre.x, centre.y, rx, ry);
    } else if (circle) {
        LVectorImageCircle* c = new (std::nothrow) LVectorImageCircle;
        if (c) {
            c->cx.value = centre.x;
            c->cy.value = centre.y;
            c->r.value = rx;
            c->bounds[0] = centre.x - rx;
            c->bounds[1] = centre.y - rx;
            c->bounds[2] = centre.x + rx;
            c->bounds[3] = centre.y + rx;
            Emit(c);
        }
    } else {
        LVectorImageEllipse* e = new (std::nothrow) LVectorImageEllipse;
        if (e) {
            e->cx.value = centre.x;
            e->cy.value = centre.y;
            e->rx.value = rx;
            e->ry.value = ry;
            e->bounds[0] = centre.x - rx;
            e->bounds[1] = centre.y - ry;
            e->bounds[2] = centre.x + rx;
            e->bounds[3] = centre.y + ry;
            Emit(e);
        }
    }
    UpdateSVGBoundingBox({centre.x - rx, centre.y - ry});
    UpdateSVGBoundingBox({centre.x + rx, centre.y - ry});
    UpdateSVGBoundingBox({centre.x - rx, centre.y + ry});
    UpdateSVGBoundingBox({centre.x + rx, centre.y + ry});
}

void LSVGReaderBase::DecodeSVGElementPoly(const LXMLElement& element, bool closed)
{
    DecodeSVGElementAttribute(element, false);
    if (!InPathOrDrawMode())
        return;
    ConvertPercentToReal();
    LSVGAttribute* a = m_stack.Top();
    LSVGTokenizer tokens(element.attributes.GetString("points", ""));
    LVector<LPointTemplate<float>> points;
    float x, y;
    // Without one full pair there is no shape. Past this check the list holds at least one point,
    // which points[0] below relies on.
    if (!tokens._GetArg(x) || !tokens._GetArg(y))
        return;
    bool complete = true;
    for (;;) {
        const LPointTemplate<float> p = MapPoint(x, y);
        UpdateSVGBoundingBox(p);
        if (!points.Add(p))
            return;
        // _GetArg also skips the separators behind a number, so trailing blanks do not look like a
        // further, broken pair.
        if (tokens.IsAtEnd())
            break;
        if (!tokens._GetArg(x) || !tokens._GetArg(y)) {
            // A lone last coordinate, as in "0,0 10,0 5", rejects the whole shape. The flag delays
            // the return until the transform has been reset; the points read so far have already
            // grown the bounding box.
            complete = false;
            break;
        }
    }
    if (a->clipped)
        a->transform.SetIdentity();
    if (!complete)
        return;
    // Starts from the first point, not from zero, so that a shape away from the origin does not
    // get a box stretched to it.
    float box[4] = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const LPointTemplate<float>& p : points) {
        box[0] = p.x < box[0] ? p.x : box[0];
        box[1] = p.y < box[1] ? p.y : box[1];
        box[2] = p.x > box[2] ? p.x : box[2];
        box[3] = p.y > box[3] ? p.y : box[3];
    }
    a->elementBox[0] = box[0];
    a->elementBox[1] = box[1];
    a->elementBox[2] = box[2] - box[0];
    a->elementBox[3] = box[3] - box[1];
    CreateFillStrokeBrushInfo();
    if (a->mode == LSVGAttribute::kModePath) {
        // Open for polygons too.
        m_workPath.AddLines(points.GetItems(), points.GetCount());
        return;
    }
    LVectorImagePolyline* poly = closed ? new (std::nothrow) LVectorImagePolygon
                                        : new (std::nothrow) LVectorImagePolyline;
    if (!poly)
        return;
    poly->points = points;
    for (int i = 0; i < 4; ++i)
        poly->bounds[i] = box[i];
    Emit(poly);
}

void LSVGReaderBase::DecodeSVGElementPath(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    if (!InPathOrDrawMode())
        return;
    ConvertPercentToReal();
    // The brushes come first because DecodeSVGD emits the element before it reads any command.
    CreateFillStrokeBrushInfo();
    DecodeSVGD(element.attributes.GetString("d", ""));
    // Only path mode gathers outlines in m_workPath for later use; after drawing it is left empty.
    if (m_stack.Top()->mode == LSVGAttribute::kModeDraw)
        m_workPath.Clear();
}

// Reads path data into one of two targets: commands on an emitted element in draw mode, or figures
// in a local path in path mode. The pen p, the subpath start and the last control point are all
// kept in mapped coordinates.
void LSVGReaderBase::DecodeSVGD(const char* data)
{
    LSVGAttribute* a = m_stack.Top();
    const bool draw = a->mode == LSVGAttribute::kModeDraw;
    LVectorImagePath* element = nullptr;
    if (draw) {
        element = new (std::nothrow) LVectorImagePath;
        if (!element)
            return;
        // The element is handed over while still empty and is filled through the same pointer
        // during the loop.
        Emit(element);
        if (a->clipped)
            element->transform.SetIdentity();
    }
    LGraphicsPath local;
    LSVGTokenizer tokens(data);
    // The pen starts at the record's x and y, so a relative first move is measured from there.
    LPointTemplate<float> p{a->x.value, a->y.value};
    LPointTemplate<float> subpathStart{0, 0};
    LPointTemplate<float> lastControl{0, 0};
    char previous = 0;
    bool aborted = false;
    const bool clipped = a->clipped;
    // Points into the record itself, so the transform must not be reset until the last command has
    // been read.
    const float* m = a->transform.m;
    // Relative values are offsets from the pen as it stood when the command began. The curve cases
    // therefore move p only after all their points are computed.
    auto absPoint = [&](float x, float y, bool relative) -> LPointTemplate<float> {
        if (relative) {
            const LPointTemplate<float> v = MapVector(x, y);
            return {p.x + v.x, p.y + v.y};
        }
        return MapPoint(x, y);
    };
    // Does nothing in path mode, where there is no element.
    auto add = [&](int32_t type, const float* values, int32_t count) {
        if (element)
            element->AddCommand(type, values, count);
    };
    for (;;) {
        const char command = tokens.GetCommand(previous);
        if (command == 0)
            break;
        const bool relative = command >= 'a' && command <= 'z';
        const char upper = relative ? char(command - 'a' + 'A') : command;
        int need = 0;
        switch (upper) {
        case 'M':
        case 'L':
        case 'T':
            need = 2;
            break;
        case 'H':
        case 'V':
            need = 1;
            break;
        case 'C':
            need = 6;
            break;
        case 'S':
        case 'Q':
            need = 4;
            break;
        case 'A':
            need = 7;
            break;
        case 'Z':
            need = 0;
            break;
        default:
            aborted = true;
            break;
        }
        if (aborted)
            break;
        // Seven is the largest count, needed by A. A command short of numbers ends the reading
        // before any of it is added.
        float v[7];
        for (int i = 0; i < need; ++i) {
            if (!tokens._GetArg(v[i])) {
                aborted = true;
                break;
            }
        }
        if (aborted)
            break;
        // A command that reads no numbers and is repeated without a letter
        // (Z followed by a stray character) would never advance.
        if (need == 0 && !tokens.WasLetter()) {
            aborted = true;
            break;
        }
        switch (upper) {
        case 'M': {
            p = absPoint(v[0], v[1], relative);
            // Remembered for Z, which returns the pen here.
            subpathStart = p;
            const float out[2] = {p.x, p.y};
            add(kLVectorImagePathMove, out, 2);
            if (!draw)
                local.BeginFigure(p);
            UpdateSVGBoundingBox(p);
            break;
        }
        case 'L': {
            p = absPoint(v[0], v[1], relative);
            const float out[2] = {p.x, p.y};
            add(kLVectorImagePathLine, out, 2);
            if (!draw)
                local.LineTo(p);
            UpdateSVGBoundingBox(p);
            break;
        }
        case 'H': {
            // Only x moves. With scale 2 and shift 10, H5 puts the pen at 5 * 2 + 10 = 20, while
            // h5 moves it on by 10.
            if (relative)
                p.x += clipped ? v[0] * m[0] : v[0];
            else
                p.x = clipped ? v[0] * m[0] + m[12] : v[0];
            const float out[2] = {p.x, p.y};
            add(kLVectorImagePathLine, out, 2);
            if (!draw)
                local.LineTo(p);
            UpdateSVGBoundingBox(p);
            break;
        }
        case 'V': {
            if (relative)
                p.y += clipped ? v[0] * m[5] : v[0];
            else
                p.y = clipped ? v[0] * m[5] + m[13] : v[0];
            const float out[2] = {p.x, p.y};
            add(kLVectorImagePathLine, out, 2);
            if (!draw)
                local.LineTo(p);
            UpdateSVGBoundingBox(p);
            break;
        }
        case 'C':
        case 'S': {
            LPointTemplate<float> c1, c2, end;
            if (upper == 'C') {
                c1 = absPoint(v[0], v[1], relative);
                c2 = absPoint(v[2], v[3], relative);
                end = absPoint(v[4], v[5], relative);
            } else {
                // The test of previous against 0 is needed because strchr also finds the
                // terminating zero, so a leading S would count as following a curve.
                const bool reflect = previous && std::strchr("CcSs", previous);
                // Mirrors the last control point through the pen: pen (10, 10) and control (8, 6)
                // give (12, 14). After anything but a cubic, the pen itself serves as the control
                // point.
                c1 = reflect ? LPointTemplate<float>{2 * p.x - lastControl.x, 2 * p.y - lastControl.y} : p;
                c2 = absPoint(v[0], v[1], relative);
                end = absPoint(v[2], v[3], relative);
            }
            const float out[6] = {c1.x, c1.y, c2.x, c2.y, end.x, end.y};
            add(kLVectorImagePathCubic, out, 6);
            if (!draw)
                local.AddBezier(p, c1, c2, end);
            // A Bezier curve stays within the hull of its end and control points, so adding the
            // control points covers it, though the box may be larger than the curve.
            UpdateSVGBoundingBox(c1);
            UpdateSVGBoundingBox(c2);
            UpdateSVGBoundingBox(end);
            lastControl = c2;
            p = end;
            break;
        }
        case 'Q':
        case 'T': {
            LPointTemplate<float> c, end;
            if (upper == 'Q') {
                c = absPoint(v[0], v[1], relative);
                end = absPoint(v[2], v[3], relative);
            } else {
                const bool reflect = previous && std::strchr("QqTt", previous);
                c = reflect ? LPointTemplate<float>{2 * p.x - lastControl.x, 2 * p.y - lastControl.y} : p;
                end = absPoint(v[0], v[1], relative);
            }
            const float out[4] = {c.x, c.y, end.x, end.y};
            add(kLVectorImagePathQuadratic, out, 4);
            if (!draw) {
                // After Z the data may go on without a new M; the curve then opens a figure at the
                // pen.
                if (!local.IsFigureOpen())
                    local.BeginFigure(p);
                LGraphicsPathAddQuadraticBezier(local, p, c, end);
            }
            UpdateSVGBoundingBox(c);
            UpdateSVGBoundingBox(end);
            // For T this stores the mirrored point, so that a chain of T commands keeps reflecting
            // from one to the next.
            lastControl = c;
            p = end;
            break;
        }
        case 'A': {
            const LPointTemplate<float> end = absPoint(v[5], v[6], relative);
            // The flags are read as plain numbers. Only a value within the epsilon of 1 sets one;
            // 0 and 2 both leave it off.
            const bool large = std::fabs(v[3] - 1.0f) <= kSVGShapeEpsilon;
            const bool sweep = std::fabs(v[4] - 1.0f) <= kSVGShapeEpsilon;
            const float out[7] = {v[0], v[1], v[2], large ? 1.0f : 0.0f, sweep ? 1.0f : 0.0f, end.x, end.y};
            add(kLVectorImagePathArc, out, 7);
            if (!draw) {
                float rx = v[0], ry = v[1];
                LPointTemplate<float> centre;
                float start = 0, sweepAngle = 0;
                if (!local.IsFigureOpen())
                    local.BeginFigure(p);
                // Where no centre form can be found, the arc is replaced by a straight line to its
                // end point.
                if (LVectorImageConvertEndPointToCenter(p, end, large, sweep, rx, ry, v[2], centre, start,
                                                        sweepAngle))
                    LGraphicsPathAddArcWithAngle(local, centre.x - rx, centre.y - ry, 2 * rx, 2 * ry, start,
                                                 sweepAngle, v[2]);
                else
                    local.LineTo(end);
            }
            p = end;
            break;
        }
        case 'Z':
            // Further commands continue from the start of the subpath: in "M10 10 l5 0 z l0 5" the
            // last line runs from (10, 10) to (10, 15).
            p = subpathStart;
            add(kLVectorImagePathClose, nullptr, 0);
            if (!draw)
                local.CloseFigure();
            break;
        default:
            break;
        }
        // Stores the command as resolved, not as written. In "M0 0 10 10 20 20" the second pair is
        // read as L, and the third repeats that L.
        previous = command;
        if (tokens.IsAtEnd())
            break;
    }
    // The pen position ends where the data left it.
    a->x.value = p.x;
    a->y.value = p.y;
    // On broken data, an element in draw mode keeps the commands added so far, while in path mode
    // the local path is dropped and m_workPath stays as it was.
    if (aborted) {
        return;
    }
    if (clipped)
        a->transform.SetIdentity();
    if (!draw)
        m_workPath.AddPath(local, true);
}
