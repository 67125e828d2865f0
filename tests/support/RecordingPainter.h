#pragma once

// A painter that logs every primitive instead of drawing, so that drawing
// code is checked without pixels. Each record is one line of text, e.g.
// "FillRect #000000ff 10 20 30 40" or "DrawPath #0078ffff w0.03 solid M0,0 L1,0".
// Every drawn primitive is also kept with the transform it was drawn under,
// so that a test can ask where on the page a glyph landed.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/scene/MVPainter.h"
#include "library/core/LFontAttributes.h"
#include "tests/support/PathDump.h"

namespace testsupport {

class RecordingPainter : public MVPainter {
public:
    RecordingPainter(bool output = false, bool transparentBackground = false)
        : MVPainter(output, transparentBackground)
    {
    }

    void Transform(const LMatrix<float>& m) override
    {
        // m acts first, then what was set before.
        LMatrix<float> next = m;
        next.Multiply(current);
        current = next;
        Log("Transform " + Matrix(m));
    }
    void TransformReset(const LMatrix<float>& m) override
    {
        lastReset = m;
        current = m;
        Log("TransformReset " + Matrix(m));
    }
    void TransformTranslate(float dx, float dy) override
    {
        current.Translate(dx, dy);
        Log("TransformTranslate " + Nums({dx, dy}));
    }
    void DrawPath(const LGuiColorAlpha& colour, const LGraphicsPath& path, float width,
                  const LLineStyle* style) override
    {
        Draw("DrawPath " + Colour(colour) + " w" + Num(width) + (style ? " styled " : " solid ") + DumpPath(path));
    }
    void FillPath(const LGuiColorAlpha& colour, const LGraphicsPath& path) override
    {
        Draw("FillPath " + Colour(colour) + " " + DumpPath(path));
    }
    void FillRect(const LGuiColorAlpha& colour, float x, float y, float width, float height) override
    {
        Draw("FillRect " + Colour(colour) + " " + Nums({x, y, width, height}));
    }
    void DrawLine(float x1, float y1, float x2, float y2, const LGuiColorAlpha& colour, float width) override
    {
        Draw("DrawLine " + Colour(colour) + " w" + Num(width) + " " + Nums({x1, y1, x2, y2}));
    }
    void DrawLine(const LPointTemplate<float>& from, const LPointTemplate<float>& to,
                  const LGuiColorAlpha& colour, float width) override
    {
        DrawLine(from.x, from.y, to.x, to.y, colour, width);
    }
    void SetFont(const LFontAttributes& font) override { Log("SetFont"); }
    void DrawText(const LGuiColorAlpha& colour, const char* text, const LDrawTextFormat& format,
                  const LBoundingBox2T<float>& box) override
    {
        Draw("DrawText " + Colour(colour) + " \"" + (text ? text : "") + "\" " +
            Nums({box.left, box.top, box.right, box.bottom}));
    }
    void DrawImage(const LImageBuffer&, float x, float y, float width, float height) override
    {
        Draw("DrawImage " + Nums({x, y, width, height}));
    }

    // The records whose text starts with the prefix.
    std::vector<std::string> With(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& r : records)
            if (r.rfind(prefix, 0) == 0)
                out.push_back(r);
        return out;
    }

    // A drawn primitive and the transform in effect when it was drawn.
    struct Mark {
        std::string record;
        LMatrix<float> transform;
        // Where the primitive's point (x, y) lands.
        LPointTemplate<float> At(float x = 0, float y = 0) const { return transform.TransformPoint(x, y); }
    };

    // The marks whose record starts with the prefix, in drawing order.
    std::vector<Mark> MarksWith(const std::string& prefix) const
    {
        std::vector<Mark> out;
        for (const Mark& m : marks)
            if (m.record.rfind(prefix, 0) == 0)
                out.push_back(m);
        return out;
    }

    std::vector<std::string> records;
    std::vector<Mark> marks;
    LMatrix<float> lastReset;
    LMatrix<float> current;

    static std::string Num(float v)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }
    static std::string Nums(std::initializer_list<float> values)
    {
        std::string out;
        for (float v : values)
            out += (out.empty() ? "" : " ") + Num(v);
        return out;
    }
    // The six elements that act on points: a b c d tx ty.
    static std::string Matrix(const LMatrix<float>& m)
    {
        return Nums({m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]});
    }
    static std::string Colour(const LGuiColorAlpha& c)
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", c.red >> 8, c.green >> 8, c.blue >> 8,
                      c.alpha);
        return buffer;
    }

private:
    void Log(const std::string& line) { records.push_back(line); }
    void Draw(const std::string& line)
    {
        Log(line);
        marks.push_back({line, current});
    }
};

// What a node draws, one record per primitive.
inline std::vector<std::string> DrawRecords(MVSceneNode& node)
{
    RecordingPainter painter;
    node.EvDraw(painter, LMatrix<float>());
    return painter.records;
}

// How many records start with prefix.
inline size_t CountRecords(const std::vector<std::string>& records, const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& r : records)
        n += r.rfind(prefix, 0) == 0;
    return n;
}

} // namespace testsupport
