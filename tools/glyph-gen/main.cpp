// Writes the glyph files of the shared "paths" folder from font outlines:
//
//   glyph-gen --music-font FILE --brace-font FILE --serif-bold FILE
//             --serif-italic FILE --serif-bold-italic FILE --sans-bold FILE
//             --music-copyright FILE --music-copyright-files PATTERN
//             --text-copyright FILE --text-copyright-files PATTERN
//             --out FOLDER
//   glyph-gen --help
//
// Music symbols come from the music font, letters from the text fonts, and
// what neither has is drawn here. Every glyph is built in stave heights
// (y down, in the frame its node draws it in) and written in hundredths of
// a stave height in the path dialect of the glyph reader: absolute
// commands, a separator before every number, no tabs, a final line feed.
//
// Fonts are read with FreeType, unscaled. The music font is designed at
// 1000 units per stave height (250 per staff space), so its symbols keep
// their own size: a black notehead is 0.326 wide.
//
// Each glyph is checked before it is written: the reader fills even-odd,
// so overlapping contours would punch holes; a glyph whose even-odd and
// non-zero fills differ is an error.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// --- Geometry ---

struct Pt {
    double x = 0;
    double y = 0;
};

Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, double s) { return {a.x * s, a.y * s}; }

// A line to p[0], or a cubic curve through p[0], p[1] to p[2].
struct Seg {
    bool curve = false;
    Pt p[3];
};

struct Contour {
    Pt start;
    std::vector<Seg> segs;
};

using Shape = std::vector<Contour>;

struct Box {
    double left = 1e30, top = 1e30, right = -1e30, bottom = -1e30;
    bool Empty() const { return right < left; }
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    double CentreX() const { return (left + right) / 2; }
    double CentreY() const { return (top + bottom) / 2; }
    void Add(Pt p)
    {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
};

Pt Cubic(Pt a, Pt b, Pt c, Pt d, double t)
{
    const double u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

// Closed polygons approximating the contours.
std::vector<std::vector<Pt>> Flatten(const Shape& shape, int steps = 24)
{
    std::vector<std::vector<Pt>> out;
    for (const Contour& c : shape) {
        std::vector<Pt> poly{c.start};
        Pt at = c.start;
        for (const Seg& s : c.segs) {
            if (!s.curve) {
                poly.push_back(s.p[0]);
            } else {
                for (int i = 1; i <= steps; ++i)
                    poly.push_back(Cubic(at, s.p[0], s.p[1], s.p[2], double(i) / steps));
            }
            at = s.curve ? s.p[2] : s.p[0];
        }
        out.push_back(poly);
    }
    return out;
}

Box Bounds(const Shape& shape)
{
    Box b;
    for (const auto& poly : Flatten(shape, 64))
        for (Pt p : poly)
            b.Add(p);
    return b;
}

Shape Map(Shape shape, const std::function<Pt(Pt)>& f)
{
    for (Contour& c : shape) {
        c.start = f(c.start);
        for (Seg& s : c.segs)
            for (Pt& p : s.p)
                p = f(p);
    }
    return shape;
}

Shape Move(const Shape& s, double dx, double dy)
{
    return Map(s, [=](Pt p) { return Pt{p.x + dx, p.y + dy}; });
}

Shape Scale(const Shape& s, double sx, double sy)
{
    return Map(s, [=](Pt p) { return Pt{p.x * sx, p.y * sy}; });
}

Shape Scale(const Shape& s, double k) { return Scale(s, k, k); }

Shape& Append(Shape& to, const Shape& more)
{
    to.insert(to.end(), more.begin(), more.end());
    return to;
}

Shape Join(std::initializer_list<Shape> parts)
{
    Shape out;
    for (const Shape& p : parts)
        Append(out, p);
    return out;
}

// Places the shape's ink: its left edge at x, its vertical centre at y.
Shape LeftAt(const Shape& s, double x) { return Move(s, x - Bounds(s).left, 0); }
Shape CentreXAt(const Shape& s, double x) { return Move(s, x - Bounds(s).CentreX(), 0); }
Shape CentreYAt(const Shape& s, double y) { return Move(s, 0, y - Bounds(s).CentreY()); }
Shape BottomAt(const Shape& s, double y) { return Move(s, 0, y - Bounds(s).bottom); }
Shape CentreAt(const Shape& s, double x, double y) { return CentreYAt(CentreXAt(s, x), y); }

double SignedArea(const std::vector<Pt>& poly)
{
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt p = poly[i], q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

Contour Reverse(const Contour& c)
{
    std::vector<Pt> ends{c.start};
    for (const Seg& s : c.segs)
        ends.push_back(s.curve ? s.p[2] : s.p[0]);
    Contour r;
    r.start = ends.back();
    for (size_t i = c.segs.size(); i-- > 0;) {
        Seg s = c.segs[i];
        if (s.curve)
            s = Seg{true, {s.p[1], s.p[0], ends[i]}};
        else
            s.p[0] = ends[i];
        r.segs.push_back(s);
    }
    return r;
}

// The orientation of every outer contour of the music font after the y flip;
// procedural outlines follow it and give holes the other one.
const int kOuter = -1;

Contour Oriented(Contour c, int sign)
{
    const double a = SignedArea(Flatten({c})[0]);
    if ((a > 0 ? 1 : -1) != sign)
        c = Reverse(c);
    return c;
}

// --- Procedural outlines ---

Contour Polygon(const std::vector<Pt>& points, int sign = kOuter)
{
    Contour c;
    c.start = points[0];
    for (size_t i = 1; i < points.size(); ++i)
        c.segs.push_back(Seg{false, {points[i]}});
    c.segs.push_back(Seg{false, {points[0]}});
    return Oriented(c, sign);
}

Contour Ellipse(double cx, double cy, double rx, double ry, int sign = kOuter)
{
    const double k = 0.5522847498;
    Contour c;
    c.start = {cx + rx, cy};
    c.segs.push_back(Seg{true, {{cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry}}});
    c.segs.push_back(Seg{true, {{cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy}}});
    c.segs.push_back(Seg{true, {{cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry}}});
    c.segs.push_back(Seg{true, {{cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy}}});
    return Oriented(c, sign);
}

Shape Disc(double cx, double cy, double r) { return {Ellipse(cx, cy, r, r)}; }

Shape Ring(double cx, double cy, double outer, double inner)
{
    return {Ellipse(cx, cy, outer, outer, kOuter), Ellipse(cx, cy, inner, inner, -kOuter)};
}

Shape Rect(double l, double t, double r, double b) { return {Polygon({{l, t}, {r, t}, {r, b}, {l, b}})}; }

// The band between two arcs of one centre, angles in degrees (0 = right,
// growing clockwise on the page), with square ends.
Shape ArcBand(double cx, double cy, double outer, double inner, double from, double to)
{
    std::vector<Pt> pts;
    const int n = 48;
    for (int i = 0; i <= n; ++i) {
        const double a = (from + (to - from) * i / n) * M_PI / 180;
        pts.push_back({cx + outer * std::cos(a), cy + outer * std::sin(a)});
    }
    for (int i = n; i >= 0; --i) {
        const double a = (from + (to - from) * i / n) * M_PI / 180;
        pts.push_back({cx + inner * std::cos(a), cy + inner * std::sin(a)});
    }
    return {Polygon(pts)};
}

// A straight stroke of the given width from a to b, square ends.
Shape Stroke(Pt a, Pt b, double width)
{
    const Pt d = b - a;
    const double len = std::hypot(d.x, d.y);
    const Pt n{-d.y / len * width / 2, d.x / len * width / 2};
    return {Polygon({a + n, b + n, b - n, a - n})};
}

// A plus sign as one outline: arms of half-length a and thickness t.
std::vector<Pt> PlusOutline(double a, double t)
{
    const double h = t / 2;
    return {{-h, -a}, {h, -a}, {h, -h}, {a, -h}, {a, h}, {h, h}, {h, a}, {-h, a}, {-h, h}, {-a, h}, {-a, -h}, {-h, -h}};
}

Shape Plus(double a, double t) { return {Polygon(PlusOutline(a, t))}; }

Shape HollowPlus(double a, double t, double line)
{
    return {Polygon(PlusOutline(a, t), kOuter), Polygon(PlusOutline(a - line, t - 2 * line), -kOuter)};
}

// --- Even-odd and non-zero coverage ---

struct Raster {
    double scale = 400; // pixels per stave height
    Box box;
    int w = 0, h = 0;
    std::vector<int> winding; // per pixel
    std::vector<int> crossings;
};

Raster Rasterise(const Shape& shape, const Box& box, double scale = 400)
{
    Raster r;
    r.scale = scale;
    r.box = box;
    r.w = int(std::ceil(box.Width() * scale)) + 2;
    r.h = int(std::ceil(box.Height() * scale)) + 2;
    r.winding.assign(size_t(r.w) * r.h, 0);
    r.crossings.assign(size_t(r.w) * r.h, 0);
    const auto polys = Flatten(shape);
    for (int row = 0; row < r.h; ++row) {
        const double y = box.top + (row + 0.5) / scale;
        std::vector<std::pair<double, int>> xs;
        for (const auto& poly : polys)
            for (size_t i = 0; i < poly.size(); ++i) {
                const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
                if ((a.y <= y) == (b.y <= y))
                    continue;
                const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                xs.push_back({x, b.y > a.y ? 1 : -1});
            }
        std::sort(xs.begin(), xs.end());
        int wind = 0, cross = 0;
        size_t k = 0;
        for (int col = 0; col < r.w; ++col) {
            const double x = box.left + (col + 0.5) / scale;
            while (k < xs.size() && xs[k].first < x) {
                wind += xs[k].second;
                ++cross;
                ++k;
            }
            r.winding[size_t(row) * r.w + col] = wind;
            r.crossings[size_t(row) * r.w + col] = cross;
        }
    }
    return r;
}

Box Grown(Box b, double d)
{
    b.left -= d;
    b.top -= d;
    b.right += d;
    b.bottom += d;
    return b;
}

// Pixels where the reader's even-odd fill and a non-zero fill disagree.
int FillDisagreement(const Shape& shape)
{
    if (shape.empty())
        return 0;
    const Raster r = Rasterise(shape, Grown(Bounds(shape), 0.01));
    int bad = 0;
    for (size_t i = 0; i < r.winding.size(); ++i)
        if ((r.crossings[i] % 2 != 0) != (r.winding[i] != 0))
            ++bad;
    return bad;
}

// True when the inks of a and b share any pixel (even-odd, as drawn).
bool InksTouch(const Shape& a, const Shape& b, double gap)
{
    Box ba = Bounds(a), bb = Bounds(b);
    if (ba.Empty() || bb.Empty())
        return false;
    Box both = ba;
    both.Add({bb.left, bb.top});
    both.Add({bb.right, bb.bottom});
    both = Grown(both, gap + 0.01);
    const Raster ra = Rasterise(a, both), rb = Rasterise(b, both);
    const int g = int(std::ceil(gap * ra.scale));
    for (int y = 0; y < ra.h; ++y)
        for (int x = 0; x < ra.w; ++x) {
            if (ra.crossings[size_t(y) * ra.w + x] % 2 == 0)
                continue;
            for (int dy = -g; dy <= g; ++dy)
                for (int dx = -g; dx <= g; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < rb.w && v < rb.h && rb.crossings[size_t(v) * rb.w + u] % 2)
                        return true;
                }
        }
    return false;
}

// Moves b right until its ink keeps gap from a's.
Shape ClearOf(const Shape& a, Shape b, double gap, double step = 0.004)
{
    for (int i = 0; i < 200 && InksTouch(a, b, gap); ++i)
        b = Move(b, step, 0);
    return b;
}

// --- Fonts ---

class Font {
public:
    Font(FT_Library lib, const std::string& path, const std::string& what)
    {
        if (FT_New_Face(lib, path.c_str(), 0, &m_face)) {
            std::fprintf(stderr, "glyph-gen: cannot read the %s %s\n", what.c_str(), path.c_str());
            std::exit(1);
        }
        m_unitsPerEm = m_face->units_per_EM;
    }

    // The outline of a named glyph (music fonts name their glyphs), em
    // units scaled by k, y flipped.
    Shape Named(const std::string& name, double k) const
    {
        const FT_UInt index = FT_Get_Name_Index(m_face, const_cast<char*>(name.c_str()));
        if (!index) {
            std::fprintf(stderr, "glyph-gen: the music font has no glyph %s\n", name.c_str());
            std::exit(1);
        }
        return Load(index, k, nullptr);
    }

    // The outline of a character at em size em (stave heights); the
    // advance goes to advance.
    Shape Char(unsigned code, double em, double* advance) const
    {
        const FT_UInt index = FT_Get_Char_Index(m_face, code);
        if (!index) {
            std::fprintf(stderr, "glyph-gen: a text font lacks U+%04X\n", code);
            std::exit(1);
        }
        return Load(index, em / m_unitsPerEm, advance);
    }

    double Advance(const std::string& name, double k) const
    {
        const FT_UInt index = FT_Get_Name_Index(m_face, const_cast<char*>(name.c_str()));
        if (!index || FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE))
            return 0;
        return m_face->glyph->metrics.horiAdvance * k;
    }

private:
    struct Sink {
        Shape shape;
        double k;
        Pt last;
        Pt Map(const FT_Vector* v) const { return {v->x * k, -v->y * k}; }
    };

    static int MoveTo(const FT_Vector* to, void* user)
    {
        Sink* s = static_cast<Sink*>(user);
        s->shape.push_back(Contour{s->Map(to), {}});
        s->last = s->Map(to);
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        Sink* s = static_cast<Sink*>(user);
        s->shape.back().segs.push_back(Seg{false, {s->Map(to)}});
        s->last = s->Map(to);
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        Sink* s = static_cast<Sink*>(user);
        const Pt c = s->Map(control), e = s->Map(to);
        s->shape.back().segs.push_back(Seg{true, {s->last + (c - s->last) * (2.0 / 3), e + (c - e) * (2.0 / 3), e}});
        s->last = e;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        Sink* s = static_cast<Sink*>(user);
        s->shape.back().segs.push_back(Seg{true, {s->Map(c1), s->Map(c2), s->Map(to)}});
        s->last = s->Map(to);
        return 0;
    }

    Shape Load(FT_UInt index, double k, double* advance) const
    {
        if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE) || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            std::fprintf(stderr, "glyph-gen: cannot load glyph %u\n", index);
            std::exit(1);
        }
        if (advance)
            *advance = m_face->glyph->metrics.horiAdvance * k;
        FT_Outline_Funcs funcs{};
        funcs.move_to = MoveTo;
        funcs.line_to = LineTo;
        funcs.conic_to = ConicTo;
        funcs.cubic_to = CubicTo;
        Sink sink;
        sink.k = k;
        FT_Outline_Decompose(&m_face->glyph->outline, &funcs, &sink);
        // Drop the closing line back to the start: the close command does it.
        for (Contour& c : sink.shape) {
            if (!c.segs.empty() && !c.segs.back().curve && std::fabs(c.segs.back().p[0].x - c.start.x) < 1e-12 &&
                std::fabs(c.segs.back().p[0].y - c.start.y) < 1e-12)
                c.segs.pop_back();
        }
        sink.shape.erase(std::remove_if(sink.shape.begin(), sink.shape.end(),
                                        [](const Contour& c) { return c.segs.empty(); }),
                         sink.shape.end());
        return sink.shape;
    }

    FT_Face m_face = nullptr;
    double m_unitsPerEm = 1000;
};

// --- The glyphs ---

struct Fonts {
    const Font* music;
    const Font* brace;
    const Font* serifBold;
    const Font* serifItalic;
    const Font* serifBoldItalic;
    const Font* sansBold;
};

// Music font units to stave heights.
const double kMusicScale = 0.001;

// What a glyph is made of, for the licence files.
enum Source { kFromMusic = 1, kFromText = 2, kDrawn = 4 };

struct Built {
    Shape shape;
    int sources = 0;
};

class Builder {
public:
    explicit Builder(const Fonts& fonts) : m_f(fonts) {}

    Shape M(const std::string& name) const { return m_f.music->Named(name, kMusicScale); }
    double MusicAdvance(const std::string& name) const { return m_f.music->Advance(name, kMusicScale); }

    // A word of music-font letters (dynamics), set by their advances and
    // kept clear of each other: the reader fills even-odd, so touching
    // letters of one outline would cancel where they overlap.
    Shape MusicWord(const std::string& letters) const
    {
        static const std::map<char, std::string> names = {{'f', "f"}, {'m', "m"}, {'n', "n"}, {'p', "p"},
                                                          {'r', "r"}, {'s', "s"}, {'z', "z"}};
        Shape word;
        double x = 0;
        for (char ch : letters) {
            Shape letter = Move(M(names.at(ch)), x, 0);
            letter = ClearOf(word, letter, 0.006);
            x += MusicAdvance(names.at(ch)) + (Bounds(letter).left - Bounds(Move(M(names.at(ch)), x, 0)).left);
            Append(word, letter);
        }
        return word;
    }

    // A line of text in a text font at em size em, letters kept clear.
    Shape Text(const Font& font, const std::string& text, double em) const
    {
        Shape line;
        double x = 0;
        for (unsigned char ch : text) {
            double advance = 0;
            Shape glyph = font.Char(ch, em, &advance);
            if (ch != ' ') {
                Shape placed = ClearOf(line, Move(glyph, x, 0), 0.004);
                x += Bounds(placed).left - Bounds(Move(glyph, x, 0)).left;
                Append(line, placed);
            }
            x += advance;
        }
        return line;
    }

    const Fonts& F() const { return m_f; }

private:
    const Fonts& m_f;
};

struct GlyphDef {
    const char* file;
    int spaceType;
    int sources;
    std::function<Shape(const Builder&)> build;
};

// The notehead of the given font glyph centred on x = 0; y as the font
// has it (centred on the staff position).
Shape Head(const Builder& b, const char* name) { return CentreXAt(b.M(name), 0); }

Shape Mirrored(const Shape& s, bool horizontal)
{
    return Map(s, [=](Pt p) { return horizontal ? Pt{-p.x, p.y} : Pt{p.x, -p.y}; });
}

// A head inside a ring.
Shape Circled(const Builder& b, const char* name, double inner)
{
    return Join({Scale(Head(b, name), 0.8), Ring(0, 0, inner + 0.026, inner)});
}

// An octave-mark label: music-font digits and text-font letters, bottom-left
// at the origin.
Shape OctaveLabel(const Builder& b, const std::vector<const char*>& digits, const std::string& letters)
{
    Shape label;
    double x = 0;
    for (const char* d : digits) {
        Shape digit = Scale(b.M(d), 0.8);
        digit = ClearOf(label, Move(digit, x, 0), 0.004);
        x = Bounds(digit).right;
        Append(label, digit);
    }
    Shape word = b.Text(*b.F().serifBoldItalic, letters, 0.3);
    word = Move(word, x + 0.01 - Bounds(word).left, 0);
    word = ClearOf(label, word, 0.006);
    Append(label, word);
    return BottomAt(LeftAt(label, 0), 0);
}

// A small arrow pointing up, its foot at (x, y), as one outline.
Shape UpArrow(double x, double y, double length)
{
    const double head = 0.07, shaft = 0.012, wing = 0.04;
    const double base = y - length + head;
    return {Polygon({{x - shaft, y}, {x - shaft, base}, {x - wing, base}, {x, y - length}, {x + wing, base},
                     {x + shaft, base}, {x + shaft, y}})};
}

// A band along a circle ending in an arrowhead at angle to (degrees,
// clockwise on the page), as one outline.
Shape ArcArrow(double outer, double inner, double from, double to)
{
    std::vector<Pt> pts;
    const int n = 48;
    auto at = [](double r, double deg) { return Pt{r * std::cos(deg * M_PI / 180), r * std::sin(deg * M_PI / 180)}; };
    for (int i = 0; i <= n; ++i)
        pts.push_back(at(outer, from + (to - from) * i / n));
    const double mid = (outer + inner) / 2, w = outer - inner;
    const double a = to * M_PI / 180;
    const double dir = to > from ? 1 : -1;
    const Pt tangent{-std::sin(a) * dir, std::cos(a) * dir};
    pts.push_back(at(outer + w, to));
    pts.push_back(at(mid, to) + tangent * (2.5 * w));
    pts.push_back(at(inner - w, to));
    for (int i = n; i >= 0; --i)
        pts.push_back(at(inner, from + (to - from) * i / n));
    return {Polygon(pts)};
}

// A mallet: a round head with a slanted handle below it.
Shape Mallet(double x, double y)
{
    const double r = 0.055;
    const Pt head{x + 0.1, y - 0.22};
    const Pt dir{-0.5, 1};
    const double len = std::hypot(dir.x, dir.y);
    const Pt u{dir.x / len, dir.y / len};
    const Pt from = head + u * (r + 0.012);
    return Join({Disc(head.x, head.y, r), Stroke(from, from + u * 0.2, 0.024)});
}

// The one-bar repeat sign: a slash between two dots.
Shape Percent(double cx, double cy)
{
    return Join({{Polygon({{cx - 0.2, cy + 0.2}, {cx + 0.08, cy - 0.2}, {cx + 0.2, cy - 0.2}, {cx - 0.08, cy + 0.2}})},
                 Disc(cx - 0.13, cy - 0.1, 0.045), Disc(cx + 0.13, cy + 0.1, 0.045)});
}

// A wave element of the music font, stretched to the period and centred
// on the line.
Shape WaveElement(const Builder& b, double period, double height)
{
    Shape wave = b.M("scripts.trill_element");
    const double sx = period / b.MusicAdvance("scripts.trill_element");
    const Box box = Bounds(wave);
    wave = Scale(Move(wave, 0, -box.CentreY()), sx, height / box.Height());
    return wave;
}

std::vector<GlyphDef> Glyphs()
{
    using B = const Builder&;
    const int m = kFromMusic, t = kFromText, d = kDrawn;
    auto music = [](const char* name) { return [=](B b) { return LeftAt(b.M(name), 0); }; };
    auto centred = [](const char* name) { return [=](B b) { return CentreAt(b.M(name), 0, 0); }; };
    auto digit = [](const char* name) { return [=](B b) { return Move(LeftAt(b.M(name), 0), 0, 0.5); }; };
    auto dynamic = [](const char* letters) { return [=](B b) { return LeftAt(b.MusicWord(letters), 0); }; };
    auto direction = [](const char* words) {
        return [=](B b) { return CentreYAt(LeftAt(b.Text(*b.F().serifBoldItalic, words, 0.45), 0), 0); };
    };
    // Rests are centred on the note's x; y = 0 is the top line for a rest
    // on the middle line.
    auto rest = [](const char* name, const char* body, double line) {
        return [=](B b) { return Move(b.M(name), -Bounds(b.M(body)).CentreX(), line); };
    };
    // Handbell marks stand on their anchor, left edge first, as texts do.
    auto bellText = [](const char* words, double em) {
        return [=](B b) { return BottomAt(LeftAt(b.Text(*b.F().sansBold, words, em), 0), 0); };
    };
    auto bellShape = [](std::function<Shape(B)> f) { return [=](B b) { return BottomAt(LeftAt(f(b), 0), 0); }; };
    auto slash = [](const char* name, bool backward) {
        return [=](B b) {
            const Shape head = Scale(Head(b, name), 0.76);
            return backward ? Mirrored(head, true) : head;
        };
    };

    return {
        {"clef-g.txt", 1, m, music("clefs.G")},
        {"clef-f.txt", 1, m, music("clefs.F")},
        {"clef-c.txt", 1, m, music("clefs.C")},
        {"clef-g-8vb.txt", 1, m,
         [](B b) {
             const Shape clef = LeftAt(b.M("clefs.G"), 0);
             // The eight goes under the lowest point of the clef.
             double lowX = 0, lowY = -1e9;
             for (const auto& poly : Flatten(clef))
                 for (Pt p : poly)
                     if (p.y > lowY) {
                         lowY = p.y;
                         lowX = p.x;
                     }
             Shape eight = Scale(b.M("eight"), 0.5);
             eight = CentreXAt(Move(eight, 0, lowY + 0.03 - Bounds(eight).top), lowX);
             return Join({clef, eight});
         }},
        {"clef-tab.txt", 0, m, [](B b) { return CentreYAt(LeftAt(b.M("clefs.tab"), 0), 0.5); }},
        {"clef-small-tab.txt", 0, m, [](B b) { return CentreYAt(LeftAt(Scale(b.M("clefs.tab"), 0.65), 0), 0.5); }},
        {"clef-unpitched1.txt", 1, m, music("clefs.percussion")},
        {"0.txt", 0, m, digit("zero")},
        {"1.txt", 0, m, digit("one")},
        {"2.txt", 0, m, digit("two")},
        {"3.txt", 0, m, digit("three")},
        {"4.txt", 0, m, digit("four")},
        {"5.txt", 0, m, digit("five")},
        {"6.txt", 0, m, digit("six")},
        {"7.txt", 0, m, digit("seven")},
        {"8.txt", 0, m, digit("eight")},
        {"9.txt", 0, m, digit("nine")},
        {"commontime.txt", 0, m, [](B b) { return Move(LeftAt(b.M("timesig.C44"), 0), 0, 0.5); }},
        {"allabreve.txt", 0, m, [](B b) { return Move(LeftAt(b.M("timesig.C22"), 0), 0, 0.5); }},
        {"free_time.txt", 0, t,
         [](B b) {
             Shape x = b.Text(*b.F().serifBold, "X", 1.0);
             x = Scale(x, 0.5 / Bounds(x).Height());
             return CentreYAt(LeftAt(x, 0), 0.5);
         }},
        {"brace.txt", 0, m,
         [](B b) {
             // Drawn stretched to the part's height: y from 0 to 1, x in
             // stave heights left of the system's opening line.
             Shape brace = b.F().brace->Named("brace300", kMusicScale);
             const Box box = Bounds(brace);
             brace = Scale(Move(brace, -box.right, -box.top), 0.2 / box.Width(), 1.0 / box.Height());
             return Move(brace, -0.06, 0);
         }},
        {"note-head-whole.txt", 1, m, [](B b) { return Head(b, "noteheads.s0"); }},
        {"note-head-half.txt", 1, m, [](B b) { return Head(b, "noteheads.s1"); }},
        {"note-head-quarter-and-shorter.txt", 1, m, [](B b) { return Head(b, "noteheads.s2"); }},
        {"whole-rest.txt", 0, m, rest("rests.0", "rests.0", 0.25)},
        {"whole-rest-lined.txt", 0, m, rest("rests.0o", "rests.0", 0.25)},
        {"half-rest.txt", 0, m, rest("rests.1", "rests.1", 0.5)},
        {"half-rest-lined.txt", 0, m, rest("rests.1o", "rests.1", 0.5)},
        {"quarter-rest.txt", 0, m, rest("rests.2", "rests.2", 0.5)},
        {"eighth-rest.txt", 0, m, rest("rests.3", "rests.3", 0.5)},
        {"sixteenth-rest.txt", 0, m, rest("rests.4", "rests.4", 0.5)},
        {"thirty-second-rest.txt", 0, m, rest("rests.5", "rests.5", 0.5)},
        {"sixty-fourth-rest.txt", 0, m, rest("rests.6", "rests.6", 0.5)},
        // Flags are drawn at 0.7 of their file size from the stem's right
        // edge at its end; the font's flag is centred on its stem.
        {"flag.txt", 0, m, [](B b) { return Scale(Move(b.M("flags.u3"), -0.01, 0), 1 / 0.7); }},
        {"flag-stacked.txt", 0, m,
         [](B b) {
             // The upper flags of a stack: the plain flag, shortened so that
             // it ends above the flag drawn one step below it.
             const Shape flag = Move(b.M("flags.u3"), -0.01, 0);
             return Scale(Scale(flag, 0.9, 0.7), 1 / 0.7);
         }},
        {"sharp.txt", 0, m, music("accidentals.sharp")},
        {"flat.txt", 0, m, music("accidentals.flat")},
        {"natural.txt", 0, m, music("accidentals.natural")},
        {"doublesharp.txt", 0, m, music("accidentals.doublesharp")},
        {"doubleflat.txt", 0, m, music("accidentals.flatflat")},
        {"staccatissimo.txt", 0, m, centred("scripts.ustaccatissimo")},
        {"accent.txt", 0, m, centred("scripts.sforzato")},
        {"accentstrong.txt", 0, m, centred("scripts.umarcato")},
        {"tenuto.txt", 0, m, centred("scripts.tenuto")},
        {"fermata.txt", 0, m, centred("scripts.ufermata")},
        {"pizzileft.txt", 0, m, centred("scripts.stopped")},
        // Centred on its circle, so that turning it below keeps the circle
        // in place.
        {"pizzisnap.txt", 0, m, [](B b) { return b.M("scripts.snappizzicato"); }},
        {"pizzinail.txt", 0, d, [](B) { return CentreAt(ArcBand(0, 0, 0.11, 0.085, 0, 180), 0, 0); }},
        {"naturalopen.txt", 0, m, centred("scripts.flageolet")},
        {"upbow.txt", 0, m, centred("scripts.upbow")},
        {"downbow.txt", 0, m, centred("scripts.downbow")},
        {"ppp.txt", 1, m, dynamic("ppp")},
        {"pp.txt", 1, m, dynamic("pp")},
        {"p.txt", 1, m, dynamic("p")},
        {"mp.txt", 1, m, dynamic("mp")},
        {"mf.txt", 1, m, dynamic("mf")},
        {"f.txt", 1, m, dynamic("f")},
        {"ff.txt", 1, m, dynamic("ff")},
        {"fff.txt", 1, m, dynamic("fff")},
        {"ffff.txt", 1, m, dynamic("ffff")},
        {"fffff.txt", 1, m, dynamic("fffff")},
        {"ffffff.txt", 1, m, dynamic("ffffff")},
        {"pppppp.txt", 1, m, dynamic("pppppp")},
        {"ppppp.txt", 1, m, dynamic("ppppp")},
        {"pppp.txt", 1, m, dynamic("pppp")},
        {"fp.txt", 1, m, dynamic("fp")},
        {"rf.txt", 1, m, dynamic("rf")},
        {"sfz.txt", 1, m, dynamic("sfz")},
        {"sf.txt", 1, m, dynamic("sf")},
        {"fz.txt", 1, m, dynamic("fz")},
        // Repeat marks: left edge at the node, centred on it vertically.
        {"coda.txt", 0, m, [](B b) { return CentreYAt(LeftAt(b.M("scripts.coda"), 0), 0); }},
        {"segno.txt", 0, m, [](B b) { return CentreYAt(LeftAt(b.M("scripts.segno"), 0), 0); }},
        {"fine.txt", 0, t, direction("Fine")},
        {"dalsegno.txt", 0, t, direction("D.S.")},
        {"dacapo.txt", 0, t, direction("D.C.")},
        {"dalsegnoalcoda.txt", 0, t, direction("D.S. al Coda")},
        {"dacapoalcoda.txt", 0, t, direction("D.C. al Coda")},
        {"dalsegnoalfine.txt", 0, t, direction("D.S. al Fine")},
        {"dacapoalfine.txt", 0, t, direction("D.C. al Fine")},
        // The trill's wave repeats every 0.225 from its origin, after the
        // "tr" that fills the first 0.375.
        {"trill-wave.txt", 0, m,
         [](B b) {
             const Shape wave = WaveElement(b, 0.225, 0.18);
             return Move(wave, -Bounds(wave).left, 0);
         }},
        {"trill-tr.txt", 0, m,
         [](B b) {
             Shape tr = b.M("scripts.trill");
             tr = Scale(tr, 0.35 / Bounds(tr).Width());
             return BottomAt(LeftAt(tr, 0), 0.07);
         }},
        {"mordentup.txt", 0, m, centred("scripts.prall")},
        {"mordentlow.txt", 0, m, centred("scripts.mordent")},
        {"turn.txt", 0, m, centred("scripts.turn")},
        {"turn-inv.txt", 0, m, centred("scripts.reverseturn")},
        // Similes stand on the stave: y 0 to 1, centred in x.
        {"simile_repeat1bar.txt", 0, d, [](B) { return Percent(0, 0.5); }},
        {"simile_repeat2bar.txt", 0, d,
         [](B) {
             return Join({{Polygon({{-0.3, 0.7}, {-0.02, 0.3}, {0.1, 0.3}, {-0.18, 0.7}})},
                          {Polygon({{-0.1, 0.7}, {0.18, 0.3}, {0.3, 0.3}, {0.02, 0.7}})}, Disc(-0.24, 0.4, 0.045),
                          Disc(0.24, 0.6, 0.045)});
         }},
        // Pause marks sit right of the note at the top line.
        {"breath_mark.txt", 1, m, [](B b) { return BottomAt(LeftAt(b.M("scripts.rcomma"), 0), -0.06); }},
        {"caesura.txt", 1, m, [](B b) { return BottomAt(LeftAt(b.M("scripts.caesura.straight"), 0), 0.1); }},
        // Octave and pedal marks are drawn from the bottom-left corner of
        // their bounds: their outlines start at (0, 0) and rise from it.
        {"octave-mark-8va.txt", 1, m | t, [](B b) { return OctaveLabel(b, {"eight"}, "va"); }},
        {"octave-mark-8vb.txt", 1, m | t, [](B b) { return OctaveLabel(b, {"eight"}, "vb"); }},
        {"octave-mark-15ma.txt", 1, m | t, [](B b) { return OctaveLabel(b, {"one", "five"}, "ma"); }},
        {"octave-mark-15mb.txt", 1, m | t, [](B b) { return OctaveLabel(b, {"one", "five"}, "mb"); }},
        {"pedal-mark.txt", 1, m, [](B b) { return BottomAt(LeftAt(b.M("pedal.Ped"), 0), 0); }},
        {"pedal-mark-parentheses.txt", 1, m | t,
         [](B b) {
             const Shape ped = b.M("pedal.Ped");
             const Box box = Bounds(ped);
             Shape open = b.Text(*b.F().serifItalic, "(", 0.55);
             Shape close = b.Text(*b.F().serifItalic, ")", 0.55);
             open = CentreYAt(Move(open, box.left - 0.05 - Bounds(open).right, 0), box.CentreY());
             close = CentreYAt(Move(close, box.right + 0.05 - Bounds(close).left, 0), box.CentreY());
             return BottomAt(LeftAt(Join({open, ped, close}), 0), 0);
         }},
        {"pedal-up-mark.txt", 1, m, [](B b) { return BottomAt(LeftAt(b.M("pedal.*"), 0), 0); }},
        {"note-head-circle-x.txt", 1, m, [](B b) { return Head(b, "noteheads.s2xcircle"); }},
        {"note-head-x.txt", 1, m, [](B b) { return Head(b, "noteheads.s2cross"); }},
        {"note-head-diamond-white.txt", 1, m, [](B b) { return Head(b, "noteheads.s1diamond"); }},
        {"note-head-diamond-black.txt", 1, m, [](B b) { return Head(b, "noteheads.s2diamond"); }},
        {"note-head-triangle-up-white.txt", 1, m, [](B b) { return Head(b, "noteheads.s1do"); }},
        {"note-head-triangle-up-black.txt", 1, m, [](B b) { return Head(b, "noteheads.s2do"); }},
        {"note-head-triangle-down-white.txt", 1, m,
         [](B b) { return Mirrored(Head(b, "noteheads.s1do"), false); }},
        {"note-head-triangle-down-black.txt", 1, m,
         [](B b) { return Mirrored(Head(b, "noteheads.s2do"), false); }},
        {"note-head-plus.txt", 1, d, [](B) { return Plus(0.15, 0.075); }},
        {"note-head-plus-half-note.txt", 1, d, [](B) { return HollowPlus(0.15, 0.11, 0.025); }},
        {"note-head-plus-whole-note.txt", 1, d, [](B) { return HollowPlus(0.19, 0.13, 0.028); }},
        {"note-head-quarter-circled.txt", 1, m | d, [](B b) { return Circled(b, "noteheads.s2", 0.17); }},
        {"note-head-half-circled.txt", 1, m | d, [](B b) { return Circled(b, "noteheads.s1", 0.17); }},
        {"note-head-whole-circled.txt", 1, m | d, [](B b) { return Circled(b, "noteheads.s0", 0.225); }},
        {"note-head-quarter-slash-forward.txt", 1, m, slash("noteheads.s2slash", false)},
        {"note-head-half-slash-forward.txt", 1, m, slash("noteheads.s1slash", false)},
        {"note-head-whole-slash-forward.txt", 1, m, slash("noteheads.s0slash", false)},
        {"note-head-quarter-slash-backward.txt", 1, m, slash("noteheads.s2slash", true)},
        {"note-head-half-slash-backward.txt", 1, m, slash("noteheads.s1slash", true)},
        {"note-head-whole-slash-backward.txt", 1, m, slash("noteheads.s0slash", true)},
        // Drawn from the bottom-left corner of its bounds, repeated every
        // 0.22.
        {"vibrato.txt", 0, m,
         [](B b) {
             const Shape wave = WaveElement(b, 0.22, 0.2);
             return BottomAt(Move(wave, -Bounds(wave).left, 0), 0);
         }},
        {"hb_damp.txt", 1, d, bellShape([](B) { return Join({Ring(0, 0, 0.14, 0.115), Plus(0.09, 0.026)}); })},
        {"hb_echo.txt", 1, t, bellText("Echo", 0.32)},
        {"hb_gyro.txt", 1, d, bellShape([](B) { return ArcArrow(0.14, 0.114, 240, -60); })},
        {"hb_let_vibrate.txt", 1, t, bellText("LV", 0.36)},
        {"hb_mallet.txt", 1, d, bellShape([](B) { return Mallet(0, 0); })},
        {"hb_mallet_lift.txt", 1, d, bellShape([](B) { return Join({Mallet(0, 0), UpArrow(0.22, 0, 0.26)}); })},
        {"hb_mallet_suspend.txt", 1, d,
         bellShape([](B) { return Join({Mallet(0, -0.06), Rect(-0.03, -0.03, 0.23, 0)}); })},
        {"hb_martellato.txt", 1, d, bellShape([](B) { return Shape{Polygon({{0, 0}, {0.28, 0}, {0.14, 0.24}})}; })},
        {"hb_martellato_lift.txt", 1, d,
         bellShape([](B) {
             return Join({{Polygon({{0, -0.24}, {0.28, -0.24}, {0.14, 0}})}, UpArrow(0.36, 0, 0.26)});
         })},
        {"hb_pluck.txt", 1, t, bellText("Pl.", 0.36)},
        {"hb_ring.txt", 1, t, bellText("R", 0.36)},
        {"hb_ring_touch.txt", 1, t, bellText("RT", 0.36)},
        {"hb_shake.txt", 1, t, bellText("Sk", 0.36)},
        {"hb_thumb_damp.txt", 1, t, bellText("TD", 0.36)},
        {"hb_towerswing.txt", 1, t, bellText("TS", 0.36)},
        // Repeated every 0.25 down the chord, centred on the origin.
        {"arpeggio_wave.txt", 1, m,
         [](B b) { return Move(CentreXAt(b.M("scripts.arpeggio"), 0), 0, 0.125); }},
        // Repeated every 0.25 along the line, centred on the origin.
        {"glissando_wave.txt", 1, m, [](B b) { return Move(WaveElement(b, 0.25, 0.14), -0.125, 0); }},
        // Stacked every 0.1875 down the stem, centred on it.
        {"tremolo_stroke.txt", 1, d,
         [](B) { return Shape{Polygon({{-0.13, 0.085}, {0.13, -0.015}, {0.13, -0.085}, {-0.13, 0.015}})}; }},
        {"tremolo_z.txt", 1, m, [](B b) { return CentreAt(Scale(b.M("z"), 0.8), 0, 0); }},
    };
}

// --- Writing ---

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s(text);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0" || s.empty())
        s = "0";
    return s;
}

// Absolute commands, one per line, every number after a space: the reader
// never sees a number run into the end of the file.
std::string PathData(const Shape& shape, int spaceType)
{
    const double dy = spaceType == 1 ? 1.0 : 0.0;
    auto xy = [&](Pt p) { return " " + Number(p.x * 100) + " " + Number((p.y + dy) * 100); };
    std::string out;
    for (const Contour& c : shape) {
        out += "M" + xy(c.start) + "\n";
        for (const Seg& s : c.segs) {
            if (s.curve)
                out += "C" + xy(s.p[0]) + xy(s.p[1]) + xy(s.p[2]) + "\n";
            else
                out += "L" + xy(s.p[0]) + "\n";
        }
        out += "Z\n";
    }
    return out;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

// The copyright and licence of the files matching a pattern in a Debian
// machine-readable copyright file: the notice lines and the licence text.
std::string LicenceFrom(const std::string& copyrightFile, const std::string& pattern)
{
    std::ifstream in(copyrightFile);
    if (!in) {
        std::fprintf(stderr, "glyph-gen: cannot read %s\n", copyrightFile.c_str());
        std::exit(1);
    }
    // Paragraphs of fields; continuation lines start with a space.
    std::vector<std::vector<std::pair<std::string, std::string>>> paragraphs(1);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.find_first_not_of(" \t") == std::string::npos) {
            if (!paragraphs.back().empty())
                paragraphs.emplace_back();
            continue;
        }
        if ((line[0] == ' ' || line[0] == '\t') && !paragraphs.back().empty()) {
            std::string more = line.substr(1);
            if (more == ".")
                more.clear();
            paragraphs.back().back().second += "\n" + more;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        paragraphs.back().push_back({line.substr(0, colon), value});
    }
    auto field = [](const std::vector<std::pair<std::string, std::string>>& p, const std::string& name) {
        for (const auto& f : p)
            if (f.first == name)
                return f.second;
        return std::string();
    };
    for (const auto& p : paragraphs) {
        const std::string files = field(p, "Files");
        std::istringstream words(files);
        std::string word;
        bool match = false;
        while (words >> word)
            match = match || word == pattern;
        if (!match)
            continue;
        std::string licence = field(p, "License");
        const std::string name = licence.substr(0, licence.find('\n'));
        std::string text = licence.find('\n') == std::string::npos ? "" : licence.substr(licence.find('\n') + 1);
        if (text.empty())
            for (const auto& q : paragraphs)
                if (field(q, "Files").empty() && field(q, "License").rfind(name + "\n", 0) == 0)
                    text = field(q, "License").substr(name.size() + 1);
        std::string out = "Copyright: " + field(p, "Copyright") + "\n";
        if (!field(p, "Comment").empty())
            out += field(p, "Comment") + "\n";
        out += "License: " + name + "\n\n" + text + "\n";
        return out;
    }
    std::fprintf(stderr, "glyph-gen: no copyright entry for %s in %s\n", pattern.c_str(), copyrightFile.c_str());
    std::exit(1);
}

std::string FileList(const std::vector<std::string>& files)
{
    std::string out;
    for (const std::string& f : files)
        out += "  " + f + "\n";
    return out;
}

} // namespace

const char kGlyphGenUsage[] =
    "usage: glyph-gen --music-font FILE --brace-font FILE --serif-bold FILE\n"
    "                 --serif-italic FILE --serif-bold-italic FILE --sans-bold FILE\n"
    "                 --music-copyright FILE --music-copyright-files PATTERN\n"
    "                 --text-copyright FILE --text-copyright-files PATTERN\n"
    "                 --out FOLDER\n";

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kGlyphGenUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    const char* needed[] = {"--music-font",      "--brace-font",      "--serif-bold",
                            "--serif-italic",    "--serif-bold-italic", "--sans-bold",
                            "--music-copyright", "--music-copyright-files", "--text-copyright",
                            "--text-copyright-files", "--out"};
    for (const char* n : needed)
        if (!args.count(n)) {
            std::fprintf(stderr, "glyph-gen: %s is missing\n", n);
            std::fputs(kGlyphGenUsage, stderr);
            return 2;
        }

    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        std::fprintf(stderr, "glyph-gen: FreeType does not start\n");
        return 1;
    }
    const Font music(lib, args["--music-font"], "music font");
    const Font brace(lib, args["--brace-font"], "brace font");
    const Font serifBold(lib, args["--serif-bold"], "text font");
    const Font serifItalic(lib, args["--serif-italic"], "text font");
    const Font serifBoldItalic(lib, args["--serif-bold-italic"], "text font");
    const Font sansBold(lib, args["--sans-bold"], "text font");
    const Fonts fonts{&music, &brace, &serifBold, &serifItalic, &serifBoldItalic, &sansBold};
    const Builder builder(fonts);

    const std::string out = args["--out"];
    std::vector<std::string> fromMusic, fromText;
    int failures = 0;
    for (const GlyphDef& g : Glyphs()) {
        const Shape shape = g.build(builder);
        const int bad = FillDisagreement(shape);
        if (bad > 4) {
            std::fprintf(stderr, "glyph-gen: %s: overlapping contours (%d pixels would not fill)\n", g.file, bad);
            ++failures;
        }
        const Box box = Bounds(shape);
        if (!WriteFile(out + "/" + g.file, PathData(shape, g.spaceType))) {
            std::fprintf(stderr, "glyph-gen: cannot write %s/%s\n", out.c_str(), g.file);
            return 1;
        }
        if (g.sources & kFromMusic)
            fromMusic.push_back(g.file);
        if (g.sources & kFromText)
            fromText.push_back(g.file);
        std::printf("%-40s %7.3f %7.3f %7.3f %7.3f\n", g.file, box.left, box.top, box.right, box.bottom);
    }

    const std::string header =
        "The glyph outlines of this folder are converted from font software.\n"
        "Each listed file holds outlines derived from the font whose notice and\n"
        "licence follow; the files are distributed under that licence.\n\n";
    if (!WriteFile(out + "/LICENSE", header + "Files:\n" + FileList(fromMusic) + "\n" +
                                          LicenceFrom(args["--music-copyright"], args["--music-copyright-files"])) ||
        !WriteFile(out + "/LICENSE.letters",
                   header + "Files:\n" + FileList(fromText) + "\n" +
                       LicenceFrom(args["--text-copyright"], args["--text-copyright-files"]))) {
        std::fprintf(stderr, "glyph-gen: cannot write the licence files\n");
        return 1;
    }
    FT_Done_FreeType(lib);
    return failures ? 1 : 0;
}
