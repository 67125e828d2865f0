/*
 * Checks how a path records segments and how its outline, bounds, transforms and copies follow
 * from them. Most building tests compare a text dump of the segment list, so they pin down both
 * the points and the kinds chosen, such as a move or a joining line. Bounds are checked against
 * Cairo: the path's outline is replayed into a Cairo context through a small sink, flattened
 * there, and the box of the resulting points is compared. The outline is built on demand from the
 * segments, and later tests cover its reuse, its renewal after a change and its first use by
 * several threads.
 */
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PathDump.h"
#include "library/graphics/LGraphicsPath.h"

namespace {

using P = LPointTemplate<float>;
using Box = LBoundingBox2T<float>;
using Seg = LGraphicsPathSegment;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives the letter the dumps use for a segment kind.
char Letter(int32_t kind)
{
    return testsupport::PathSegmentLetter(kind);
}

// Writes segments in order as a letter and points: M move, L line, P list of line points, C one
// curve, B list of curves, T text anchor, Z close.
std::string Dump(const LGraphicsPath& path)
{
    return testsupport::DumpPath(path);
}

// Only the kinds: "MCCC".
std::string Kinds(const LGraphicsPath& path)
{
    std::string out;
    for (const Seg* s = path.GetFirstSegment(); s; s = s->next)
        out += Letter(s->GetKind());
    return out;
}

// A single curve stores two controls and then its end, so index 2 is the end. Curve lists are
// passed over.
std::vector<P> CurveEnds(const LGraphicsPath& path)
{
    std::vector<P> ends;
    for (const Seg* s = path.GetFirstSegment(); s; s = s->next)
        if (s->GetKind() == Seg::kBezier)
            ends.push_back(s->GetPoints()[2]);
    return ends;
}

// The segment is handed to the path and not deleted here. Appending it directly puts in no move
// before it.
void AppendText(LGraphicsPath& path, P anchor)
{
    Seg* text = new Seg(Seg::kText);
    text->SetPoints(&anchor, 1);
    path.AppendSegment(text);
}

// The caller's text names the case, since the four edges alone would not tell which row failed.
void ExpectBoxNear(const Box& got, const Box& want, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.left, want.left, tolerance) << what;
    EXPECT_NEAR(got.top, want.top, tolerance) << what;
    EXPECT_NEAR(got.right, want.right, tolerance) << what;
    EXPECT_NEAR(got.bottom, want.bottom, tolerance) << what;
}

// The box of the points of a flattened Cairo path.
Box FlatBounds(cairo_t* cr)
{
    // Cairo returns the points in the user space in force at this call, so callers must first undo
    // any transform used just to draw the shape.
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    EXPECT_EQ(flat->status, CAIRO_STATUS_SUCCESS);
    // Starts inside out, so the first point sets all four edges.
    Box box{1e30f, 1e30f, -1e30f, -1e30f};
    // An element is a header followed by its points, and the header's length counts both.
    // Flattened paths hold no curves, so a move or a line has its one point at i + 1.
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t& d = flat->data[i];
        // A close has no point after its header; reading one would run into the next element.
        if (d.header.type == CAIRO_PATH_CLOSE_PATH)
            continue;
        const float x = static_cast<float>(flat->data[i + 1].point.x);
        const float y = static_cast<float>(flat->data[i + 1].point.y);
        box.left = std::fmin(box.left, x);
        box.right = std::fmax(box.right, x);
        box.top = std::fmin(box.top, y);
        box.bottom = std::fmax(box.bottom, y);
    }
    cairo_path_destroy(flat);
    return box;
}

// Owns a surface and a context for the length of a scope. The recording surface has no extents, so
// shapes of any size fit.
class CairoContext {
public:
    CairoContext()
    {
        m_surface = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
        m_cr = cairo_create(m_surface);
        // Cairo keeps device coordinates in 1/256 units and never flattens
        // finer than that: a magnified device makes both negligible.
        cairo_scale(m_cr, 64, 64);
        // The tolerance is in device units, so with the scale of 64 it comes to 0.01 / 64, about
        // 0.00016 path units. That is well under the 0.002 the bounds tests allow.
        cairo_set_tolerance(m_cr, 0.01);
    }
    ~CairoContext()
    {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    cairo_t* get() { return m_cr; }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// Replays our built outline into Cairo, as the paint surface does.
struct CairoSink {
    cairo_t* cr;
    void MoveTo(const P& p) { cairo_move_to(cr, p.x, p.y); }
    void LineTo(const P& p) { cairo_line_to(cr, p.x, p.y); }
    void CurveTo(const P& a, const P& b, const P& c) { cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y); }
    void Close() { cairo_close_path(cr); }
};

} // namespace

TEST(LGraphicsPathSegment, SetPointsKeepsWhatTheKindTakes)
{
    const P points[8] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
    // Moves, lines and text take one point, curves whole triples, and line lists any number. Extra
    // points are dropped and the result is false: seven points for a curve keep 6, five keep 3 and
    // two keep none.
    const struct {
        int32_t kind;
        uint64_t count;
        bool result;
        uint64_t kept;
    } cases[] = {
        {Seg::kMoveTo, 1, true, 1},  {Seg::kMoveTo, 2, false, 1}, {Seg::kLineTo, 3, false, 1},
        {Seg::kText, 1, true, 1},    {Seg::kBezier, 3, true, 3},  {Seg::kBezier, 7, false, 6},
        {Seg::kBezier, 2, false, 0}, {Seg::kBeziers, 5, false, 3}, {Seg::kBeziers, 6, true, 6},
        {Seg::kLines, 1, true, 1},   {Seg::kLines, 8, true, 8},
    };
    for (const auto& c : cases) {
        Seg s(c.kind);
        EXPECT_EQ(s.SetPoints(points, c.count), c.result) << c.kind << " " << c.count;
        ASSERT_EQ(s.GetPointCount(), c.kept) << c.kind << " " << c.count;
        for (uint64_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(s.GetPoints()[i], points[i]);
    }

    // Refusals leave the stored points alone.
    const P old[3] = {{9, 9}, {10, 10}, {11, 11}};
    // The last count, 2^64 - 1, is a multiple of three, so trimming to triples does not shrink it
    // and the size itself must be refused. The old points must not be released before the new
    // request is known to be good.
    const struct {
        int32_t kind;
        const P* points;
        uint64_t count;
    } refusals[] = {
        {Seg::kLines, nullptr, 3},
        {Seg::kLines, points, 0},
        {Seg::kLines, points, 1ull << 62}, // more than memory can hold; never read
        {Seg::kBeziers, points, ~0ull},
    };
    for (const auto& r : refusals) {
        Seg s(r.kind);
        ASSERT_TRUE(s.SetPoints(old, 3));
        EXPECT_FALSE(s.SetPoints(r.points, r.count));
        ASSERT_EQ(s.GetPointCount(), 3u);
        EXPECT_EQ(s.GetPoints()[2], old[2]);
    }
    // These kinds take no points, so even a single valid one is refused and nothing is stored.
    for (int32_t kind : {int32_t(Seg::kClose), 2, 4, 18, 21, -1}) {
        Seg s(kind);
        EXPECT_FALSE(s.SetPoints(points, 1)) << kind;
        EXPECT_EQ(s.GetPointCount(), 0u);
        EXPECT_EQ(s.GetPoints(), nullptr);
    }
}

TEST(LGraphicsPath, BuildingOperations)
{
    const P three[3] = {{1, 1}, {2, 2}, {3, 3}};
    const P five[5] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    // The builders capture nothing, so they convert to plain function pointers. They receive the
    // three-point and the five-point array in that order.
    const struct {
        const char* name;
        void (*build)(LGraphicsPath&, const P*, const P*);
        const char* dump;
        bool open;
    } cases[] = {
        {"rectangle", [](LGraphicsPath& p, const P*, const P*) { p.AddRectangle(0, 0, 2, 1); },
         "M0,0 P2,0 2,1 0,1 Z", false},
        {"line after rectangle starts a figure",
         [](LGraphicsPath& p, const P*, const P*) {
             // The rectangle closed its figure, so this line has nothing to start from and is
             // recorded as a move.
             p.AddRectangle(0, 0, 2, 1);
             p.LineTo(5, 5);
         },
         "M0,0 P2,0 2,1 0,1 Z M5,5", true},
        {"line to", [](LGraphicsPath& p, const P*, const P*) {
             p.LineTo(1, 2);
             p.LineTo(3, 4);
         },
         "M1,2 L3,4", true},
        {"lines of one point", [](LGraphicsPath& p, const P* t, const P*) { p.AddLines(t, 1); }, "", false},
        {"lines of null points", [](LGraphicsPath& p, const P*, const P*) { p.AddLines(nullptr, 4); }, "", false},
        {"lines of two", [](LGraphicsPath& p, const P* t, const P*) { p.AddLines(t, 2); }, "M1,1 P2,2", true},
        {"lines into open figure",
         [](LGraphicsPath& p, const P* t, const P*) {
             // With a figure open, all three points go into the list. Without one, the first point
             // becomes the move, as in the row above.
             p.BeginFigure(0, 0);
             p.AddLines(t, 3);
         },
         "M0,0 P1,1 2,2 3,3", true},
        {"line twice", [](LGraphicsPath& p, const P*, const P*) {
             // The second line joins the open figure, so both its ends are recorded as line
             // points: 2,2 is reached from 1,1.
             p.AddLine(0, 0, 1, 1);
             p.AddLine(P{2, 2}, P{3, 3});
         },
         "M0,0 L1,1 P2,2 3,3", true},
        {"a started figure makes the next line separate", [](LGraphicsPath& p, const P*, const P*) {
             p.AddLine(0, 0, 1, 1);
             // Adds no segment itself. It makes the next line begin with a move instead of
             // joining.
             p.StartFigure();
             p.AddLine(0, 1, 1, 0);
         },
         "M0,0 L1,1 M0,1 L1,0", true},
        {"beziers of five keep one triple", [](LGraphicsPath& p, const P*, const P* f) { p.AddBeziers(f, 5); },
         "M0,0 B1,1 2,2 3,3", true},
        {"beziers joining a figure",
         [](LGraphicsPath& p, const P*, const P* f) {
             // Of four points the first is where the curve starts. The open figure reaches it with
             // a line, and the other three form the triple.
             p.BeginFigure(9, 9);
             p.AddBeziers(f, 4);
         },
         "M9,9 L0,0 B1,1 2,2 3,3", true},
        {"beziers without a triple", [](LGraphicsPath& p, const P*, const P* f) { p.AddBeziers(f, 3); }, "M0,0",
         true},
        {"three-point bezier without figure",
         [](LGraphicsPath& p, const P* t, const P*) { p.AddBezier(t[0], t[1], t[2]); }, "C1,1 2,2 3,3", false},
        {"four-point bezier", [](LGraphicsPath& p, const P* t, const P*) { p.AddBezier({0, 0}, t[0], t[1], t[2]); },
         "M0,0 C1,1 2,2 3,3", true},
        {"four-point bezier joins", [](LGraphicsPath& p, const P* t, const P*) {
             p.LineTo(5, 5);
             p.AddBezier({0, 0}, t[0], t[1], t[2]);
         },
         "M5,5 L0,0 C1,1 2,2 3,3", true},
        {"close", [](LGraphicsPath& p, const P*, const P*) {
             p.LineTo(1, 1);
             p.CloseFigure();
             // The second close finds no open figure and adds nothing.
             p.CloseFigure();
         },
         "M1,1 Z", false},
        {"ellipse leaves an open figure unclosed", [](LGraphicsPath& p, const P*, const P*) {
             p.AddLine(0, 0, 1, 1);
             // Arguments are centre and half-axes, so the outline starts at the top, (10, 19). The
             // first control is 10 + 2 * 0.552285 = 11.1046, the usual quarter-circle factor.
             p.AddEllipse(10, 20, 2, 1);
         },
         "M0,0 L1,1 M10,19 C11.1046,19 12,19.4477 12,20 C12,20.5523 11.1046,21 10,21 "
         "C8.89543,21 8,20.5523 8,20 C8,19.4477 8.89543,19 10,19 Z",
         false},
        {"circle", [](LGraphicsPath& p, const P*, const P*) { p.AddCircle(0, 0, 1); },
         "M0,-1 C0.552285,-1 1,-0.552285 1,0 C1,0.552285 0.552285,1 0,1 C-0.552285,1 -1,0.552285 -1,0 "
         "C-1,-0.552285 -0.552285,-1 0,-1 Z",
         false},
        {"quadratic", [](LGraphicsPath& p, const P*, const P*) {
             // The cubic controls lie two thirds of the way from each end to the quadratic
             // control: from (0, 0) to (3, 6) gives (2, 4), and from (6, 0) gives (4, 4).
             LGraphicsPathAddQuadraticBezier(p, {0, 0}, {3, 6}, {6, 0});
         },
         "M0,0 C2,4 4,4 6,0", true},
        {"quadratic from the last point", [](LGraphicsPath& p, const P*, const P*) {
             p.AddLine(0, 0, 3, 0);
             // Starts at the last point, (3, 0). The curve is joined like a four-point one, which
             // is why a line of zero length to 3,0 comes first.
             LGraphicsPathQuadraticBezierTo(p, {6, 3}, {3, 6});
         },
         "M0,0 L3,0 L3,0 C5,2 5,4 3,6", true},
        {"quadratic on empty path", [](LGraphicsPath& p, const P*, const P*) {
             LGraphicsPathQuadraticBezierTo(p, {6, 3}, {3, 6});
         },
         "", false},
        {"quadratic after close", [](LGraphicsPath& p, const P*, const P*) {
             p.AddRectangle(0, 0, 1, 1);
             // After a close there is no current point to start from, so nothing is added, as on
             // an empty path.
             LGraphicsPathQuadraticBezierTo(p, {6, 3}, {3, 6});
         },
         "M0,0 P1,0 1,1 0,1 Z", false},
    };
    for (const auto& c : cases) {
        LGraphicsPath path;
        c.build(path, three, five);
        EXPECT_EQ(Dump(path), c.dump) << c.name;
        EXPECT_EQ(path.IsFigureOpen(), c.open) << c.name;
    }
}

TEST(LGraphicsPath, ArcPieces)
{
    // A circle of radius 10 about (10, 10).
    const struct {
        float start, sweep;
        const char* kinds;
        std::vector<float> ends; // each piece's end, degrees after the start
    } cases[] = {
        {0, 100, "MCCC", {45, 90, 100}},
        {0, 270, "MCCCCCC", {45, 90, 135, 180, 225, 270}},
        {30, -100, "MCCC", {-45, -90, -100}},
        {0, 0, "", {}},
        {0, 400, "MCCCCCCCC", {45, 90, 135, 180, 225, 270, 315, 360}},
        {0, -1000, "MCCCCCCCC", {-45, -90, -135, -180, -225, -270, -315, -360}},
        {-90, 90, "MCC", {45, 90}}, // -90 is 270
        {10, 1, "MC", {1}},
        {0, std::numeric_limits<float>::infinity(), "MCCCCCCCC", {45, 90, 135, 180, 225, 270, 315, 360}},
    };
    for (const auto& c : cases) {
        LGraphicsPath path;
        path.AddArc(0, 0, 20, 20, c.start, c.sweep);
        EXPECT_EQ(Kinds(path), c.kinds) << c.start << " " << c.sweep;
        const std::vector<P> ends = CurveEnds(path);
        ASSERT_EQ(ends.size(), c.ends.size());
        // Turns a negative start into its positive equal, so that the expected ends are counted
        // from the same angle.
        float start = c.start < 0 ? c.start + 360 : c.start;
        for (size_t i = 0; i < ends.size(); ++i) {
            const double a = (start + c.ends[i]) * M_PI / 180;
            EXPECT_NEAR(ends[i].x, 10 + 10 * std::cos(a), 1e-4) << c.sweep << " piece " << i;
            EXPECT_NEAR(ends[i].y, 10 + 10 * std::sin(a), 1e-4) << c.sweep << " piece " << i;
        }
    }

    // Start angles: -90 is 270; beyond 360 is 360.
    LGraphicsPath a, b, c, d;
    a.AddArc(0, 0, 20, 20, -90, 60);
    b.AddArc(0, 0, 20, 20, 270, 60);
    EXPECT_EQ(Dump(a), Dump(b));
    // 500 is held at 360, not wrapped round to 140.
    c.AddArc(0, 0, 20, 20, 500, 60);
    d.AddArc(0, 0, 20, 20, 360, 60);
    EXPECT_EQ(Dump(c), Dump(d));

    // Positive angles turn clockwise on the page: 90 degrees is straight
    // down.
    LGraphicsPath down;
    down.AddArc(0, 0, 20, 20, 0, 90);
    EXPECT_EQ(Dump(down).substr(0, 6), "M20,10");
    EXPECT_NEAR(CurveEnds(down).back().x, 10, 1e-5);
    EXPECT_NEAR(CurveEnds(down).back().y, 20, 1e-5);

    // An open figure is joined with a line.
    LGraphicsPath joined;
    // The path is at (0, 0) and the arc starts at (20, 10), so a line takes the place of the arc's
    // move.
    joined.LineTo(0, 0);
    joined.AddArc(0, 0, 20, 20, 0, 90);
    EXPECT_EQ(Kinds(joined), "MLCC");
    EXPECT_EQ(Dump(joined).substr(0, 11), "M0,0 L20,10");

    // A rotation turns the ellipse about its centre.
    LGraphicsPath rotated;
    // The centre is (10, 5). The start lies 10 to its right and turns to 10 below, (10, 15); the
    // end lies 5 below and turns to 5 left, (5, 5).
    rotated.AddArc(0, 0, 20, 10, 0, 90, 90);
    const std::vector<P> ends = CurveEnds(rotated);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[1].x, 5, 1e-5); // the minor half-axis (5) now points left
    EXPECT_NEAR(ends[1].y, 5, 1e-5);
    EXPECT_NEAR(rotated.GetFirstSegment()->GetPoints()[0].x, 10, 1e-5);
    EXPECT_NEAR(rotated.GetFirstSegment()->GetPoints()[0].y, 15, 1e-5);
}

TEST(LGraphicsPath, DegenerateArcsCollapseOrAddNothing)
{
    // Zero width collapses to one point, in both forms.
    for (int form = 0; form < 2; ++form) {
        LGraphicsPath path;
        if (form == 0)
            path.AddArc(4, 6, 0, 10, 30, 100);
        else
            LGraphicsPathAddArcWithAngle(path, 4, 6, 0, 10, 30, 100, 20);
        // The sweep of 100 still makes three pieces, but both half-axes count as zero: each point
        // sits at the centre, x = 4 and y = 6 + 10 / 2 = 11.
        EXPECT_EQ(Kinds(path), "MCCC");
        for (const Seg* s = path.GetFirstSegment(); s; s = s->next)
            for (uint64_t i = 0; i < s->GetPointCount(); ++i)
                EXPECT_EQ(s->GetPoints()[i], (P{4, 11})) << form;
        EXPECT_EQ(path.GetBounds(), (Box{4, 11, 4, 11}));
    }
    // An infinite size is refused, unlike an infinite sweep, which is held to a full turn.
    const struct {
        float left, top, width, height, start, sweep, rotation;
    } refused[] = {
        {kNaN, 0, 10, 10, 0, 90, 0},
        {0, 0, std::numeric_limits<float>::infinity(), 10, 0, 90, 0},
        {0, 0, 10, 10, kNaN, 90, 0},
        {0, 0, 10, 10, 0, kNaN, 0},
        {0, 0, 10, 10, 0, 90, kNaN},
    };
    for (const auto& r : refused) {
        LGraphicsPath path;
        path.AddArc(r.left, r.top, r.width, r.height, r.start, r.sweep, r.rotation);
        // Both forms run on the same path, so one check covers both.
        LGraphicsPathAddArcWithAngle(path, r.left, r.top, r.width, r.height, r.start, r.sweep, r.rotation);
        EXPECT_TRUE(path.IsEmpty());
    }
}

TEST(LGraphicsPath, ArcBoundsMatchCairoArcSamples)
{
    // The rows cover both directions, starts below zero, more than a full turn, flat and tall
    // ellipses, a rotation, negative sizes and a very short sweep.
    const struct {
        float left, top, width, height, start, sweep, rotation;
    } cases[] = {
        {0, 0, 200, 200, 0, 100, 0},     {10, 20, 200, 200, 100, 45, 0},  {-50, 30, 160, 160, 30, -100, 0},
        {0, 0, 200, 200, -90, 270, 0},   {5, 5, 120, 120, 200, 400, 0},   {0, 0, 300, 150, 20, 140, 0},
        {0, 0, 300, 150, 350, -250, 0},  {40, 0, 100, 260, 135, 300, 0},  {0, 0, 240, 120, 10, 200, 30},
        {0, 0, -200, -120, 60, 100, 0},  {0, 0, 200, 200, 0, 0.5f, 0},
    };
    for (const auto& c : cases) {
        LGraphicsPath path;
        path.AddArc(c.left, c.top, c.width, c.height, c.start, c.sweep, c.rotation);

        // A negative size counts as its absolute value measured from the same left and top: -200
        // by -120 at the origin has its centre at (100, 60).
        const double rx = std::fabs(c.width / 2.0), ry = std::fabs(c.height / 2.0);
        const double sweep = std::fmax(-360.0, std::fmin(360.0, c.sweep));
        const double startDeg = c.start < 0 ? c.start + 360.0 : c.start;
        const double a0 = startDeg * M_PI / 180, a1 = (startDeg + sweep) * M_PI / 180;
        // Cairo's arc of a scaled unit circle takes parametric angles.
        const double t0 = std::atan2(std::sin(a0) / ry, std::cos(a0) / rx);
        double t1 = std::atan2(std::sin(a1) / ry, std::cos(a1) / rx);
        // atan2 gives values within half a turn of zero, so the end is moved by whole turns until
        // it lies on the sweep's side of the start. A full circle is set directly, because there
        // start and end coincide.
        if (std::fabs(sweep) >= 360)
            t1 = t0 + (sweep > 0 ? 2 : -2) * M_PI;
        else if (sweep > 0)
            while (t1 <= t0)
                t1 += 2 * M_PI;
        else
            while (t1 >= t0)
                t1 -= 2 * M_PI;

        CairoContext cr;
        cairo_save(cr.get());
        // Cairo applies the latest call to the points first: the unit circle is stretched, then
        // rotated, then moved to its centre.
        cairo_translate(cr.get(), c.left + rx, c.top + ry);
        cairo_rotate(cr.get(), c.rotation * M_PI / 180);
        cairo_scale(cr.get(), rx, ry);
        if (sweep > 0)
            cairo_arc(cr.get(), 0, 0, 1, t0, t1);
        else
            cairo_arc_negative(cr.get(), 0, 0, 1, t0, t1);
        // The path drawn so far survives the restore, and its points now read back in path units.
        cairo_restore(cr.get());
        const Box cairoBox = FlatBounds(cr.get());

        // Our own outline, flattened by Cairo: the bounds are exact.
        CairoContext own;
        CairoSink sink{own.get()};
        path.GetCGPath()->Replay(sink);
        const Box ownBox = FlatBounds(own.get());

        const std::string what = std::to_string(c.start) + " " + std::to_string(c.sweep);
        ExpectBoxNear(path.GetBounds(), ownBox, 0.002f, what);
        // The flattened bounds are held to the same 0.002 although the call is given 0.1.
        ExpectBoxNear(path.GetBoundsFlattened(0.1f), ownBox, 0.002f, what);
        // Against the true arc, within what 45-degree pieces of this curve
        // fit allow (up to 6e-4 of the radius for a 2:1 ellipse).
        const float fit = static_cast<float>(1e-3 * std::fmax(rx, ry));
        ExpectBoxNear(path.GetBounds(), cairoBox, fit, what);
        // The fast box holds the control points, so it can only be larger.
        const Box fast = path.GetBoundsFast();
        // The small slack covers rounding and Cairo's flattening.
        EXPECT_LE(fast.left, ownBox.left + 0.002f) << what;
        EXPECT_GE(fast.right, ownBox.right - 0.002f) << what;
        EXPECT_LE(fast.top, ownBox.top + 0.002f) << what;
        EXPECT_GE(fast.bottom, ownBox.bottom - 0.002f) << what;
    }
}

TEST(LGraphicsPath, CurveBoundsFindExtremaNotControlPoints)
{
    // Each curve is given once to the path and compared with Cairo's flattening of the same
    // outline, so the expected box does not depend on the code that finds the extrema.
    const struct {
        P start, c1, c2, end;
    } curves[] = {
        {{0, 0}, {0, 100}, {100, 100}, {100, 0}},    // one bump
        {{0, 0}, {150, -80}, {-50, 180}, {100, 90}}, // S-shape, two extrema per axis
        {{10, 10}, {10, 10}, {90, 90}, {90, 90}},    // straight, controls on the ends
        {{0, 0}, {100, 0}, {0, 0}, {100, 0}},        // doubles back on a line
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}},            // a point
        {{0, 0}, {300, 40}, {-200, 40}, {100, 0}},   // a loop
    };
    for (const auto& c : curves) {
        LGraphicsPath path;
        path.AddBezier(c.start, c.c1, c.c2, c.end);
        CairoContext cr;
        CairoSink sink{cr.get()};
        const LCGPath* built = path.GetCGPath();
        ASSERT_NE(built, nullptr);
        built->Replay(sink);
        ExpectBoxNear(path.GetBounds(), FlatBounds(cr.get()), 0.002f, std::to_string(c.c1.x));
    }
    LGraphicsPath bump;
    bump.AddBezier({0, 0}, {0, 100}, {100, 100}, {100, 0});
    EXPECT_EQ(bump.GetBoundsFast(), (Box{0, 0, 100, 100}));
    // At t = 0.5 the height is 2 * 3 * 0.125 * 100 = 75, whereas the fast box above reaches the
    // controls at 100.
    ExpectBoxNear(bump.GetBounds(), Box{0, 0, 100, 75}, 1e-4f, "bump");

    // Empty and text-only paths have no outline; NaN points are passed
    // over.
    LGraphicsPath empty;
    EXPECT_EQ(empty.GetBounds(), (Box{0, 0, 0, 0}));
    EXPECT_EQ(empty.GetBoundsFast(), (Box{0, 0, 0, 0}));
    LGraphicsPath text;
    AppendText(text, {5, 5});
    EXPECT_EQ(text.GetBoundsFast(), (Box{0, 0, 0, 0}));
    LGraphicsPath withNaN;
    withNaN.AddLine(1, 2, 3, 4);
    // The point is skipped as a whole: its y of 0 does not pull the top up from 2.
    withNaN.LineTo(kNaN, 0);
    EXPECT_EQ(withNaN.GetBoundsFast(), (Box{1, 2, 3, 4}));
    EXPECT_EQ(withNaN.GetBounds(), (Box{1, 2, 3, 4}));
}

TEST(LGraphicsPath, BuiltOutlineIsCachedAndDroppedOnChange)
{
    LGraphicsPath path;
    path.BezierTo({1, 2}, {3, 4}, {5, 6}); // no current point: starts at its first point
    path.AddRectangle(10, 10, 2, 2);
    AppendText(path, {50, 50});
    path.LineTo(7, 7);

    const LCGPath* built = path.GetCGPath();
    ASSERT_NE(built, nullptr);
    // A second request without a change in between returns the same object, not an equal one.
    EXPECT_EQ(path.GetCGPath(), built);
    // The leading move is put in before the curve, which had no start. The text adds no verb, and
    // the last line is a move because the rectangle closed its figure.
    const LCGPath::Verb verbs[] = {LCGPath::kMove, LCGPath::kCurve, LCGPath::kMove, LCGPath::kLine,
                                   LCGPath::kLine, LCGPath::kLine,  LCGPath::kClose, LCGPath::kMove};
    ASSERT_EQ(built->GetVerbCount(), std::size(verbs));
    for (size_t i = 0; i < std::size(verbs); ++i)
        EXPECT_EQ(built->GetVerb(i), verbs[i]) << i;
    // Two points more than the obvious: 1 + 3 for the curve with its added move, 4 for the
    // rectangle, none for the close or the text, and 1 for the last move.
    EXPECT_EQ(built->GetPointCount(), 9u);
    EXPECT_EQ(built->GetPoints()[0], (P{1, 2}));

    // Unlike the cached outline, this one belongs to the caller, who deletes it.
    LCGPath* copy = path.CreateCGPath();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, built);
    EXPECT_EQ(copy->GetVerbCount(), built->GetVerbCount());
    delete copy;

    // The text anchor is not part of the outline; with text, the fast box is
    // the outline's box.
    EXPECT_EQ(path.GetBounds(), (Box{1, 2, 12, 12}));
    EXPECT_EQ(path.GetBoundsFast(), path.GetBounds());

    path.Translate(100, 0);
    EXPECT_EQ(path.GetBounds(), (Box{101, 2, 112, 12}));
    // The bounds were asked for just before, so this change meets freshly computed results that
    // must not be returned again.
    path.AddLine(0, 0, 0, 1);
    EXPECT_EQ(path.GetBounds(), (Box{0, 0, 112, 12}));
}

TEST(LGraphicsPath, TransformsMovePointsAndTextThroughItsTransform)
{
    LGraphicsPath path;
    path.AddLine(1, 0, 2, 0);
    AppendText(path, {5, 5});
    AppendText(path, {6, 6}); // the transform is shared: changed once

    path.Translate(3, 4);
    // The lines are moved point by point. Text anchors stay as stored and the move goes into the
    // text transform, so text is not moved twice.
    EXPECT_EQ(Dump(path), "M4,4 L5,4 T5,5 T6,6");
    EXPECT_EQ(path.GetTextTransform().m[12], 3);
    EXPECT_EQ(path.GetTextTransform().m[13], 4);

    path.Scale(2, 3);
    EXPECT_EQ(Dump(path), "M8,12 L10,12 T5,5 T6,6");
    // (1, 1) first moves to (4, 5), then scales to (8, 15). Changes to the path act after earlier
    // ones, the reverse of Scale on a matrix itself.
    EXPECT_EQ(path.GetTextTransform().TransformPoint(1, 1), (P{8, 15}));

    // The angle is in degrees here. A quarter turn takes (x, y) to (-y, x): (8, 12) becomes (-12,
    // 8), and the text point (8, 15) becomes (-15, 8).
    path.Rotate(90);
    const Seg* move = path.GetFirstSegment();
    EXPECT_NEAR(move->GetPoints()[0].x, -12, 1e-5);
    EXPECT_NEAR(move->GetPoints()[0].y, 8, 1e-5);
    const P t = path.GetTextTransform().TransformPoint(1, 1);
    EXPECT_NEAR(t.x, -15, 1e-5);
    EXPECT_NEAR(t.y, 8, 1e-5);
    EXPECT_EQ(Dump(path).substr(Dump(path).find('T')), "T5,5 T6,6");

    // Without text the transform stays the identity.
    LGraphicsPath plain;
    plain.AddRectangle(0, 0, 1, 1);
    plain.Translate(1, 1);
    plain.Scale(2, 2);
    plain.Rotate(30);
    EXPECT_TRUE(plain.GetTextTransform().IsIdentity());
}

TEST(LGraphicsPath, AddPathReplaysSegments)
{
    LGraphicsPath other;
    const P two[2] = {{1, 0}, {1, 1}};
    other.AddLines(two, 2); // a move and a one-point line list
    other.BezierTo({2, 2}, {3, 3}, {4, 4});
    const P curves[7] = {{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}};
    other.AddBeziers(curves, 7);
    other.CloseFigure();
    other.LineTo(20, 20);
    other.AddLine(21, 21, 22, 22);
    ASSERT_EQ(Dump(other), "M1,0 P1,1 C2,2 3,3 4,4 L5,5 B6,6 7,7 8,8 9,9 10,10 11,11 Z M20,20 P21,21 22,22");

    // Replaying goes through the path's building steps, so the shape is kept but not each
    // segment's kind: a one-point list becomes a line, and a list of two curves becomes two single
    // ones.
    const std::string replayed = "M1,0 L1,1 C2,2 3,3 4,4 L5,5 C6,6 7,7 8,8 C9,9 10,10 11,11 Z M20,20 P21,21 22,22";
    const struct {
        bool nonEmpty, connect;
        std::string dump;
    } cases[] = {
        {false, false, replayed},
        {false, true, replayed}, // nothing to connect to: the move stays
        {true, false, "M-1,-1 L-2,-2 " + replayed},
        {true, true, "M-1,-1 L-2,-2 " + replayed.substr(5)},
    };
    for (const auto& c : cases) {
        LGraphicsPath path;
        if (c.nonEmpty)
            path.AddLine(-1, -1, -2, -2);
        path.AddPath(other, c.connect);
        EXPECT_EQ(Dump(path), c.dump) << c.nonEmpty << c.connect;
        EXPECT_TRUE(path.IsFigureOpen());
    }

    // Only the very first segment is skipped, and only when it is a move.
    LGraphicsPath curveFirst;
    curveFirst.BezierTo({1, 1}, {2, 2}, {3, 3});
    curveFirst.BeginFigure(7, 7);
    LGraphicsPath target;
    target.LineTo(0, 0);
    // The first segment is a curve, so nothing is skipped, and the later move to 7,7 stays.
    target.AddPath(curveFirst, true);
    EXPECT_EQ(Dump(target), "M0,0 C1,1 2,2 3,3 M7,7");

    // Text figures come across with their anchor; appending a path to
    // itself doubles it.
    LGraphicsPath text;
    text.BeginFigure(3, 3);
    AppendText(text, {3, 3});
    text.CloseFigure();
    // The path grows while it is being read, so the walk has to end at what was the last segment
    // at the start. Text brings its own move to the anchor, hence the second M3,3 in the appended
    // half.
    text.AddPath(text, false);
    EXPECT_EQ(Dump(text), "M3,3 T3,3 Z M3,3 M3,3 T3,3 Z");
}

TEST(LGraphicsPath, CopiesAreDeepAndIndependent)
{
    LGraphicsPath original;
    original.SetFillMode(LGraphicsPath::kFillWinding);
    original.AddArc(0, 0, 10, 10, 0, 90);
    AppendText(original, {1, 1});
    original.Translate(2, 0);
    original.LineTo(9, 9);

    // The copy takes over the fill mode, the text transform and the open figure as well as the
    // segments.
    LGraphicsPath copy(original);
    EXPECT_EQ(Dump(copy), Dump(original));
    EXPECT_EQ(copy.GetFillMode(), 1);
    EXPECT_TRUE(copy.IsFigureOpen());
    EXPECT_EQ(copy.GetTextTransform(), original.GetTextTransform());
    const std::string before = Dump(copy);
    original.Translate(5, 5);
    original.AddRectangle(0, 0, 1, 1);
    EXPECT_EQ(Dump(copy), before);

    LGraphicsPath assigned;
    assigned.AddCircle(0, 0, 3);
    // The circle that was there is replaced, not added to. The source now ends with a rectangle,
    // so the figure state that comes across is closed.
    assigned = original;
    EXPECT_EQ(Dump(assigned), Dump(original));
    EXPECT_FALSE(assigned.IsFigureOpen());
    // Copying a path onto itself must leave it whole; clearing the target first would lose the
    // source.
    assigned.Copy(assigned);
    EXPECT_EQ(Dump(assigned), Dump(original));
    // Copies append at their own end.
    assigned.LineTo(1, 2);
    EXPECT_EQ(Dump(assigned), Dump(original) + " M1,2");

    // Clearing also resets the fill mode, the text transform and the figure state, so the line
    // below starts with a move.
    assigned.Clear();
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(assigned.GetFillMode(), 0);
    EXPECT_TRUE(assigned.GetTextTransform().IsIdentity());
    assigned.LineTo(4, 4);
    EXPECT_EQ(Dump(assigned), "M4,4");
}

TEST(LGraphicsPath, LargePathsBuildAndFreeWithoutRecursion)
{
    LGraphicsPath path;
    // One segment is linked per call. A destructor or copy that called itself once per segment
    // would run out of stack at this length.
    for (int i = 0; i < 300000; ++i)
        path.LineTo(static_cast<float>(i), static_cast<float>(i % 7));
    std::vector<P> many(2000000, P{1, 1});
    // The last point alone sets the left and bottom edges, so a list cut short would give a
    // different box.
    many.back() = P{-3, 9};
    path.AddLines(many.data(), many.size());
    EXPECT_EQ(path.GetBounds(), (Box{-3, 0, 299999, 9}));
    LGraphicsPath copy(path);
    EXPECT_EQ(copy.GetBoundsFast(), path.GetBoundsFast());
}

TEST(LGraphicsPath, ThreadsDrawingOneSharedPathShareOneOutline)
{
    // A glyph's path is drawn by the main thread and by a thumbnail worker
    // at once; both must get the same outline, built once and kept.
    for (int round = 0; round < 50; ++round) {
        // A new path each round means the threads meet an outline that is not built yet.
        LGraphicsPath path;
        path.AddRectangle(0, 0, 10 + round, 20);
        const LGraphicsPath& shared = path;
        const LCGPath* seen[4] = {};
        std::vector<std::thread> threads;
        // Each thread writes its own slot and the slots are read after the joins, so the array
        // needs no lock.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&shared, &seen, t] { seen[t] = shared.GetCGPath(); });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_NE(seen[0], nullptr);
        for (const LCGPath* s : seen)
            EXPECT_EQ(s, shared.GetCGPath());
    }
}
