/*
 * Turns text into path outlines through the platform's text layout. The first GetTextOutlines lays
 * the text out at the segment's anchor, copies the platform's glyph and decoration outlines into
 * library paths and caches both; later calls hand out the cached pair. SetText and the destructor
 * drop the cache, and a copied segment starts without one. AddString puts one such segment into a
 * path as a figure.
 */
#include "mac/drawing/LGraphicsPathText.h"

#include <cmath>
#include <new>

#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LTextLayout.h"
#include "platform/drawing/PPath.h"
#include "platform/drawing/PTextLayout.h"

// The text side of LGraphicsPath lives here, next to the text engine: the
// path library stays free of it and reaches these outlines through the
// segment's virtual calls only.

namespace {

// Appends one subpath, closed; a bare move adds nothing, and with
// dropFlat nor does a subpath without width (the bar of an empty line).
struct LGraphicsPathTextSubpath {
    // The subpath being collected, held back until its full width is known.
    LCGPath points;
    float left = 0, right = 0;
    bool drawn = false;

    // Must run before the point is appended: an empty path marks the first point, which sets both
    // bounds. Points at x 5 and then 2 give left 5, then 2, while right stays 5.
    void Include(const LPointTemplate<float>& p)
    {
        left = points.IsEmpty() || p.x < left ? p.x : left;
        right = points.IsEmpty() || p.x > right ? p.x : right;
    }
    void MoveTo(const LPointTemplate<float>& p)
    {
        Include(p);
        points.MoveTo(p);
    }
    void LineTo(const LPointTemplate<float>& p)
    {
        Include(p);
        points.LineTo(p);
        drawn = true;
    }
    void CurveTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                 const LPointTemplate<float>& end)
    {
        // Control points count towards the width too, so the bounds may be wider than the curve
        // itself.
        Include(c1);
        Include(c2);
        Include(end);
        points.CurveTo(c1, c2, end);
        drawn = true;
    }
    void Close() {}

    void FlushInto(LCGPath& out, bool dropFlat)
    {
        // Written as a negation so that a NaN width counts as flat too. A bar from x 10 to 10 is
        // dropped, one from 10 to 42 kept.
        if (drawn && !(dropFlat && !(right - left > 0))) {
            points.Replay(out);
            out.Close();
        }
        // The bounds need no reset: with the points empty, the next Include overwrites them.
        points = LCGPath();
        drawn = false;
    }
};

// The platform's outline as the library's.
LCGPath* LGraphicsPathTextCopyOutline(const PPath* outline, bool dropFlat)
{
    // Null stands for "nothing to draw" as well as for failure; otherwise the caller owns the
    // result.
    if (!outline || PPathIsEmpty(outline))
        return nullptr;
    LCGPath* out = new (std::nothrow) LCGPath;
    if (!out)
        return nullptr;
    LGraphicsPathTextSubpath subpath;
    // The pen position, kept because a quadratic curve's cubic form depends on its start point.
    LPointTemplate<float> current{0, 0};
    PPathElement e;
    for (uint64_t i = 0; PPathGetElement(outline, i, &e); ++i) {
        auto at = [&](int k) {
            return LPointTemplate<float>{static_cast<float>(e.points[k].x), static_cast<float>(e.points[k].y)};
        };
        switch (e.type) {
        case PPathElementType::MoveToPoint:
            // A move also ends the subpath before it, so one the platform left open is still
            // added, closed.
            subpath.FlushInto(*out, dropFlat);
            current = at(0);
            subpath.MoveTo(current);
            break;
        case PPathElementType::AddLineToPoint:
            current = at(0);
            subpath.LineTo(current);
            break;
        case PPathElementType::AddQuadCurveToPoint: {
            const LPointTemplate<float> c = at(0);
            const LPointTemplate<float> end = at(1);
            // The same curve as a cubic: each control point lies two thirds of the way from an end
            // point to c. From (0,0) with c (3,6) to (6,0) they become (2,4) and (4,4).
            subpath.CurveTo((current + c * 2.0f) / 3.0f, (c * 2.0f + end) / 3.0f, end);
            current = end;
            break;
        }
        case PPathElementType::AddCurveToPoint:
            current = at(2);
            subpath.CurveTo(at(0), at(1), current);
            break;
        case PPathElementType::CloseSubpath:
            subpath.FlushInto(*out, dropFlat);
            break;
        }
    }
    // The last subpath may end without a close element.
    subpath.FlushInto(*out, dropFlat);
    // Empty when each subpath was a bare move or was dropped as flat.
    if (!out->IsValid() || out->IsEmpty()) {
        delete out;
        return nullptr;
    }
    return out;
}

PTextAlignment LGraphicsPathTextAlignment(LAlignmentX alignment)
{
    // Lines start at the anchor unless centred or right-aligned on the
    // widest line.
    switch (alignment) {
    case kAlignmentXCenter: return PTextAlignment::Center;
    case kAlignmentXRight: return PTextAlignment::Right;
    default: return PTextAlignment::Left;
    }
}

} // namespace

LGraphicsPathTextSegment::LGraphicsPathTextSegment(const char* text, const LFontAttributes& font,
                                                   const LDrawTextFormat& format,
                                                   const LPointTemplate<float>& anchor)
    : LGraphicsPathSegment(kText), m_text(text), m_font(font), m_format(format)
{
    // The anchor is the segment's only point; MakeOutlines and CreateCopy read it back from there.
    SetPoints(&anchor, 1);
}

LGraphicsPathTextSegment::~LGraphicsPathTextSegment()
{
    DropOutlines();
}

void LGraphicsPathTextSegment::SetText(const char* text, const LFontAttributes& font,
                                       const LDrawTextFormat& format)
{
    // The anchor stays; the next GetTextOutlines lays the new text out at it.
    DropOutlines();
    m_text = text ? text : "";
    m_font = font;
    m_format = format;
}

LGraphicsPathSegment* LGraphicsPathTextSegment::CreateCopy() const
{
    const LPointTemplate<float> origin{0, 0};
    LGraphicsPathTextSegment* copy = new (std::nothrow)
        LGraphicsPathTextSegment(m_text.GetString(), m_font, m_format,
                                 GetPointCount() ? GetPoints()[0] : origin);
    if (!copy)
        return nullptr;
    // The constructor cannot report a failure, so a copy with a shorter text or without its point
    // is recognised here and discarded.
    if (copy->m_text.GetLength() != m_text.GetLength() || copy->GetPointCount() != 1) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void LGraphicsPathTextSegment::GetTextOutlines(const LCGPath*& glyphs,
                                               const LCGPath*& decorations) const
{
    if (!m_outlinesMade) {
        MakeOutlines();
        // Set even when no outline came out, so empty text or a failed layout is not tried again
        // until DropOutlines clears the flag.
        m_outlinesMade = true;
    }
    // Either may be null. Both stay owned by the segment and are valid until SetText or its
    // destruction.
    glyphs = m_glyphs;
    decorations = m_decorations;
}

void LGraphicsPathTextSegment::DropOutlines() const
{
    delete m_glyphs;
    delete m_decorations;
    m_glyphs = m_decorations = nullptr;
    m_outlinesMade = false;
}

void LGraphicsPathTextSegment::MakeOutlines() const
{
    // Expects both outline pointers to be null, as DropOutlines leaves them: an early return keeps
    // them so, and the assignments below free nothing.
    if (m_text.IsEmpty() || GetPointCount() == 0)
        return;
    const LPointTemplate<float> anchor = GetPoints()[0];
    if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y))
        return;
    // Declared out here because the returned text may point into it and is used until the layout
    // has it.
    LStringLongTemplate<char> storage;
    const char* text = LTextLayoutValidText(m_text.GetString(), storage);
    // The family when installed, else the system font; bold and italic as
    // traits of the font.
    LPaintContext sizing;
    sizing.SetFont(m_font);
    PTextLayout* layout = PTextLayoutCreate();
    if (!layout)
        return;
    PTextLayoutSetText(layout, text, tstrlen(text));
    PTextLayoutSetFont(layout, sizing.font.font);
    PTextLayoutSetUnderline(layout, sizing.font.underline);
    PTextLayoutSetStrikethrough(layout, sizing.font.strikeOut);
    // Of the format only the horizontal alignment is used; vertical alignment, wrapping and
    // trimming do not affect the outlines.
    PTextLayoutSetAlignment(layout, LGraphicsPathTextAlignment(m_format.alignmentX));
    // Unbounded: lines break only at the text's own line breaks.
    PTextLayoutSetContainerSize(layout, PSizeMake(PTextLayoutUnbounded * 10, PTextLayoutUnbounded * 10));
    const PPoint at = PPointMake(anchor.x, anchor.y);
    const PPath* glyphs = PTextLayoutCreateGlyphPath(layout, at);
    const PPath* decorations = PTextLayoutCreateDecorationPath(layout, at);
    PTextLayoutRelease(layout);
    // Only decorations lose their flat subpaths; glyph outlines are taken over whole.
    m_glyphs = LGraphicsPathTextCopyOutline(glyphs, false);
    m_decorations = LGraphicsPathTextCopyOutline(decorations, true);
    PPathRelease(glyphs);
    PPathRelease(decorations);
}

void LGraphicsPath::AddString(const char* text, const LFontAttributes& font,
                              const LDrawTextFormat& format, const LPointTemplate<float>& at)
{
    BeginFigure(at);
    // AppendSegment receives null when the allocation fails.
    AppendSegment(new (std::nothrow) LGraphicsPathTextSegment(text, font, format, at));
    CloseFigure();
}
