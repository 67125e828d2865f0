// The drawing helpers every picture of the image resources is made with.
#pragma once

#include <cmath>

#include "platform/drawing/PGC.h"

namespace imageresources {

struct Colour {
    double r, g, b, a;
};

constexpr Colour Rgb(int r, int g, int b, double a = 1.0)
{
    return Colour{r / 255.0, g / 255.0, b / 255.0, a};
}

constexpr Colour kSlate = Rgb(58, 70, 80);
constexpr Colour kBlue = Rgb(33, 122, 214);
constexpr Colour kPaleBlue = Rgb(205, 226, 247);
constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kTitleIcon = Rgb(226, 230, 234);
constexpr double kPi = 3.14159265358979323846;

// Drawing in the bitmap's pixels with y running down.
class Pen {
public:
    Pen(PGC* gc, int height) : m_gc(gc)
    {
        // The bitmap context's y runs up; the drawings are made with y down.
        PGCTranslateCTM(gc, 0, height);
        PGCScaleCTM(gc, 1, -1);
        PGCSetLineCap(gc, PLineCap::Round);
        PGCSetLineJoin(gc, PLineJoin::Round);
    }

    PGC* gc() const { return m_gc; }
    void Begin() { PGCBeginPath(m_gc); }
    void Move(double x, double y) { PGCMoveToPoint(m_gc, x, y); }
    void Line(double x, double y) { PGCAddLineToPoint(m_gc, x, y); }
    void Close() { PGCClosePath(m_gc); }
    void Curve(double c1x, double c1y, double c2x, double c2y, double x, double y)
    {
        PGCAddCurveToPoint(m_gc, c1x, c1y, c2x, c2y, x, y);
    }
    void Ellipse(double cx, double cy, double rx, double ry)
    {
        PGCAddEllipseInRect(m_gc, PRectMake(cx - rx, cy - ry, 2 * rx, 2 * ry));
    }
    void Save() { PGCSaveGState(m_gc); }
    void Restore() { PGCRestoreGState(m_gc); }
    void Translate(double x, double y) { PGCTranslateCTM(m_gc, x, y); }
    void Scale(double x, double y) { PGCScaleCTM(m_gc, x, y); }
    void Rotate(double radians) { PGCRotateCTM(m_gc, radians); }
    void Rect(double x, double y, double w, double h) { PGCAddRect(m_gc, PRectMake(x, y, w, h)); }
    void Round(double x, double y, double w, double h, double r)
    {
        PGCAddRoundedRect(m_gc, PRectMake(x, y, w, h), r);
    }
    void Circle(double cx, double cy, double r) { PGCAddEllipseInRect(m_gc, PRectMake(cx - r, cy - r, 2 * r, 2 * r)); }
    // An arc from angle a0 to a1 (radians, clockwise on screen as y runs
    // down), joined to the current point by a line; as cubic pieces of at
    // most a quarter turn.
    void Arc(double cx, double cy, double r, double a0, double a1, bool move)
    {
        const int pieces = int(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-9));
        const int n = pieces < 1 ? 1 : pieces;
        const double step = (a1 - a0) / n;
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        double a = a0;
        if (move)
            Move(cx + r * std::cos(a), cy + r * std::sin(a));
        else
            Line(cx + r * std::cos(a), cy + r * std::sin(a));
        for (int i = 0; i < n; ++i) {
            const double b = a + step;
            const double x0 = cx + r * std::cos(a), y0 = cy + r * std::sin(a);
            const double x1 = cx + r * std::cos(b), y1 = cy + r * std::sin(b);
            PGCAddCurveToPoint(m_gc, x0 - k * r * std::sin(a), y0 + k * r * std::cos(a), x1 + k * r * std::sin(b),
                               y1 - k * r * std::cos(b), x1, y1);
            a = b;
        }
    }
    void Fill(Colour c)
    {
        PGCSetFillColor(m_gc, c.r, c.g, c.b, c.a);
        PGCFillPath(m_gc);
    }
    void EOFill(Colour c)
    {
        PGCSetFillColor(m_gc, c.r, c.g, c.b, c.a);
        PGCEOFillPath(m_gc);
    }
    void Stroke(Colour c, double width)
    {
        PGCSetStrokeColor(m_gc, c.r, c.g, c.b, c.a);
        PGCSetLineWidth(m_gc, width);
        PGCStrokePath(m_gc);
    }
    void FillStroke(Colour fill, Colour line, double width)
    {
        PGCSetFillColor(m_gc, fill.r, fill.g, fill.b, fill.a);
        PGCSetStrokeColor(m_gc, line.r, line.g, line.b, line.a);
        PGCSetLineWidth(m_gc, width);
        PGCDrawPath(m_gc, PPathDrawingMode::FillStroke);
    }
    // Horizontal bands from the top colour to the bottom colour over the
    // rectangle, each step pixels high.
    void VerticalGradient(double x, double y, double w, double h, Colour top, Colour bottom, double step)
    {
        const int bands = int(std::ceil(h / step));
        for (int i = 0; i < bands; ++i) {
            const double t = bands > 1 ? double(i) / (bands - 1) : 0;
            const Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                           top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
            Begin();
            const double y0 = y + i * step;
            Rect(x, y0, w, (i == bands - 1 ? y + h - y0 : step));
            Fill(c);
        }
    }

private:
    PGC* m_gc;
};

// A filled arrow head at (x, y) pointing along the angle.
inline void ArrowHead(Pen& p, double x, double y, double angle, double length, double halfWidth, Colour c)
{
    const double dx = std::cos(angle), dy = std::sin(angle);
    p.Begin();
    p.Move(x, y);
    p.Line(x - length * dx - halfWidth * dy, y - length * dy + halfWidth * dx);
    p.Line(x - length * dx + halfWidth * dy, y - length * dy - halfWidth * dx);
    p.Close();
    p.Fill(c);
}

} // namespace imageresources
