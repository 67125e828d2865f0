#pragma once

#include <atomic>
#include <cstdint>

#include "library/core/LMemory.h"
#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"

class LFontAttributes;
struct LDrawTextFormat;

// The built outline that drawing backends replay: moves, lines, cubic
// curves and closes over one point array. A pure value; the paint surface
// turns it into its own path.
class LCGPath {
public:
    enum Verb : uint8_t { kMove = 0, kLine = 1, kCurve = 2, kClose = 3 };

    LCGPath() = default;
    LCGPath(const LCGPath& other) = default;
    LCGPath& operator=(const LCGPath& other) = default;

    void MoveTo(const LPointTemplate<float>& p);
    // A line or curve without a current point begins a subpath at its
    // first point, so that every backend and the bounds see the same shape.
    void LineTo(const LPointTemplate<float>& p);
    void CurveTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2, const LPointTemplate<float>& end);
    // The current point goes back to the subpath's start.
    void Close();

    uint64_t GetVerbCount() const { return m_verbs.GetCount(); }
    Verb GetVerb(uint64_t i) const { return static_cast<Verb>(m_verbs[i]); }
    // Move and line take one point each, a curve three, a close none.
    const LPointTemplate<float>* GetPoints() const { return m_points.GetItems(); }
    uint64_t GetPointCount() const { return m_points.GetCount(); }
    bool IsEmpty() const { return m_verbs.IsEmpty(); }
    // False once memory ran out while building; such a path is incomplete.
    bool IsValid() const { return !m_failed; }

    // The exact box of the outline: end points and curve extrema, not
    // control points. False (and the box untouched) for a path without
    // points.
    bool GetBoundingBox(LBoundingBox2T<float>& box) const;

    // sink.MoveTo(p), LineTo(p), CurveTo(c1, c2, end), Close().
    template <class Sink>
    void Replay(Sink& sink) const
    {
        const LPointTemplate<float>* p = m_points.GetItems();
        for (uint64_t i = 0; i < m_verbs.GetCount(); ++i) {
            switch (m_verbs[i]) {
            case kMove:
                sink.MoveTo(p[0]);
                p += 1;
                break;
            case kLine:
                sink.LineTo(p[0]);
                p += 1;
                break;
            case kCurve:
                sink.CurveTo(p[0], p[1], p[2]);
                p += 3;
                break;
            default:
                sink.Close();
                break;
            }
        }
    }

private:
    void Add(uint8_t verb, const LPointTemplate<float>* points, int count);

    LVector<uint8_t> m_verbs;
    LVector<LPointTemplate<float>> m_points;
    LPointTemplate<float> m_start;
    bool m_hasCurrent = false;
    bool m_failed = false;
};

// Adds one cubic curve.
void LCGPathAddBezier(LCGPath* path, const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                      const LPointTemplate<float>& end);

// One segment of a path: a kind and its points.
class LGraphicsPathSegment {
public:
    enum Kind : int32_t {
        kMoveTo = 0,
        kLineTo = 1,
        kBezier = 3,   // control 1, control 2, end
        kLines = 17,   // a line to each point in turn
        kBeziers = 19, // consecutive triples
        kText = 20,    // anchored at one point
        kClose = 128,
    };

    L_SMALL_OBJECT_ALLOCATION

    explicit LGraphicsPathSegment(int32_t kind) : m_kind(kind) {}
    LGraphicsPathSegment(const LGraphicsPathSegment&) = delete;
    LGraphicsPathSegment& operator=(const LGraphicsPathSegment&) = delete;
    virtual ~LGraphicsPathSegment();

    // Replaces the points as the kind takes them: the first one for moves,
    // lines and texts, whole triples for curves, all of them for line
    // lists. True when the count fitted the kind exactly. Null points, no
    // points, a kind without points or a failed allocation change nothing
    // and give false.
    bool SetPoints(const LPointTemplate<float>* points, uint64_t count);

    int32_t GetKind() const { return m_kind; }
    const LPointTemplate<float>* GetPoints() const { return m_points; }
    LPointTemplate<float>* GetPoints() { return m_points; }
    uint64_t GetPointCount() const { return m_count; }

    // A new segment of the same kind with a copy of the points (and of the
    // text, font and format of a text segment, without its cached
    // outlines); null when memory ran out.
    virtual LGraphicsPathSegment* CreateCopy() const;

    // Text segments that carry a text are made by the window-system layer
    // (LGraphicsPath::AddString), which knows the text engine; this library
    // reaches their outlines only through these virtual calls, so it needs
    // no text engine and no link to that layer. A plain segment has no text.
    virtual bool HasText() const { return false; }
    // The cached glyph outlines and underline and strike-out bars, made on
    // first use; both null for no text. Valid until the segment dies.
    virtual void GetTextOutlines(const LCGPath*& glyphs, const LCGPath*& decorations) const;
    // New copies of those outlines, which the caller deletes (either may be
    // null).
    void CreateTextPaths(LCGPath*& glyphs, LCGPath*& decorations) const;

    LGraphicsPathSegment* next = nullptr;

private:
    int32_t m_kind;
    uint32_t m_count = 0;
    // Small point arrays come from the small-object pool (most segments
    // hold one point or one curve), larger ones from the heap.
    LPointTemplate<float>* m_points = nullptr;
};

// The device-independent vector path of glyphs and drawn marks: an owned
// list of segments in float coordinates, y down. Every change drops the
// cached outline.
class LGraphicsPath {
public:
    enum FillMode : uint8_t { kFillEvenOdd = 0, kFillWinding = 1 };

    LGraphicsPath();
    LGraphicsPath(const LGraphicsPath& other);
    LGraphicsPath& operator=(const LGraphicsPath& other);
    virtual ~LGraphicsPath();

    // Makes this path an independent copy of other.
    void Copy(const LGraphicsPath& other);
    // No segments, both flags 0, identity text transform, no cache.
    void Clear();
    void DestroyCachedCGPath();

    uint8_t GetFillMode() const { return m_fillMode; }
    void SetFillMode(uint8_t mode) { m_fillMode = mode; }
    bool IsFigureOpen() const { return m_figureOpen != 0; }
    const LGraphicsPathSegment* GetFirstSegment() const { return m_first; }
    const LGraphicsPathSegment* GetLastSegment() const { return m_last; }
    bool IsEmpty() const { return m_first == nullptr; }
    const LMatrix<float>& GetTextTransform() const;

    // Links a segment at the end and takes ownership (a null segment is
    // ignored). The figure flag is left alone.
    void AppendSegment(LGraphicsPathSegment* segment);

    // Starts a figure (an open one is left unclosed).
    void BeginFigure(const LPointTemplate<float>& p);
    void BeginFigure(float x, float y) { BeginFigure(LPointTemplate<float>{x, y}); }
    // Without an open figure, starts one at p.
    void LineTo(const LPointTemplate<float>& p);
    void LineTo(float x, float y) { LineTo(LPointTemplate<float>{x, y}); }
    // Closes the open figure; nothing without one.
    void CloseFigure();
    // Leaves the open figure unclosed: the next line starts a figure of
    // its own.
    void StartFigure() { m_figureOpen = 0; }

    void AddLine(float x1, float y1, float x2, float y2);
    void AddLine(const LPointTemplate<float>& p1, const LPointTemplate<float>& p2);
    // Nothing for fewer than 2 points.
    void AddLines(const LPointTemplate<float>* points, uint64_t count);
    // One curve from the current point, whether or not a figure is open.
    void BezierTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2, const LPointTemplate<float>& end);
    void AddBezier(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2, const LPointTemplate<float>& end);
    // Joins an open figure with a line to start, else starts a figure there.
    void AddBezier(const LPointTemplate<float>& start, const LPointTemplate<float>& c1,
                   const LPointTemplate<float>& c2, const LPointTemplate<float>& end);
    // points[0] as start, then whole triples of the rest.
    void AddBeziers(const LPointTemplate<float>* points, uint64_t count);
    void AddRectangle(float left, float top, float width, float height);
    void AddEllipse(float cx, float cy, float rx, float ry);
    void AddCircle(float cx, float cy, float r) { AddEllipse(cx, cy, r, r); }
    // An elliptical arc in the box; degrees, positive angles clockwise on
    // the page. Cut into pieces of at most 45 degrees.
    void AddArc(float left, float top, float width, float height, float start, float sweep);
    void AddArc(float left, float top, float width, float height, float start, float sweep, float rotation);
    // Replays other's segments through this path's operations; with
    // connect, other's first move is skipped when this path has segments.
    void AddPath(const LGraphicsPath& other, bool connect);
    // Text as its own closed figure: a move to at, a text segment anchored
    // at the top-left corner of its first line, a close. Defined by the
    // window-system layer (mac/drawing/LGraphicsPathText.cpp), whose text segment
    // it creates; nothing in this library calls it.
    void AddString(const char* text, const LFontAttributes& font, const LDrawTextFormat& format,
                   const LPointTemplate<float>& at);

    // In place; text segments keep their anchor and move through the text
    // transform instead.
    void Translate(float dx, float dy);
    void Scale(float sx, float sy);
    void Rotate(float degrees);

    // With text, as GetBoundsFlattened; otherwise the box of every stored
    // point, control points included. (0, 0, 0, 0) without points.
    LBoundingBox2T<float> GetBoundsFast() const;
    LBoundingBox2T<float> GetBounds() const;
    // The exact box of the outline (curve extrema, not control points),
    // united with the boxes of the text outlines, whose corners (not sizes)
    // follow the text transform; the tolerance is not needed. (0, 0, 0, 0)
    // for an empty outline.
    LBoundingBox2T<float> GetBoundsFlattened(float tolerance = 0) const;

    // A new copy of the built outline (text left out), building and caching
    // it first; the caller deletes it. Null when memory ran out.
    LCGPath* CreateCGPath() const;
    // The cached outline, built when missing; valid until the next change.
    const LCGPath* GetCGPath() const;
    // Builds a new outline from the segments; the caller deletes it.
    LCGPath* CreateCGPathInt() const;

private:
    LGraphicsPathSegment* Append(int32_t kind, const LPointTemplate<float>* points, uint64_t count);
    bool HasText() const;
    // The transform to change, made (as the identity) on first use; null
    // when memory ran out.
    LMatrix<float>* EditTextTransform();

    uint8_t m_fillMode = 0;
    uint8_t m_figureOpen = 0;
    LGraphicsPathSegment* m_first = nullptr;
    LGraphicsPathSegment** m_tail = &m_first;
    LGraphicsPathSegment* m_last = nullptr;
    // Null stands for the identity: only paths that hold text and were
    // moved have one of their own.
    LMatrix<float>* m_textTransform = nullptr;
    // Built on first use, also by a worker drawing a shared glyph while the
    // main thread draws it: the first one stored is kept.
    mutable std::atomic<LCGPath*> m_cachedPath{nullptr};
};

// AddArc as a free function.
void LGraphicsPathAddArcWithAngle(LGraphicsPath& path, float left, float top, float width, float height, float start,
                                  float sweep, float rotation);
// The cubic equal to the quadratic curve p0-c-p1.
void LGraphicsPathAddQuadraticBezier(LGraphicsPath& path, const LPointTemplate<float>& p0,
                                     const LPointTemplate<float>& c, const LPointTemplate<float>& p1);
// The same from the last point of the last segment; nothing when the path is
// empty or that segment has no points.
void LGraphicsPathQuadraticBezierTo(LGraphicsPath& path, const LPointTemplate<float>& c,
                                    const LPointTemplate<float>& p1);
