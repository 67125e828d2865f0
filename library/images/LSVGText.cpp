// The SVG reader's text: text, tspan and tref elements and the character
// data between spans, measured while read so that the pen advances from
// one run to the next.

#include <cfloat>
#include <cmath>
#include <cstring>

#include "library/images/LSVGReader.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

// The end of the longest prefix of at most limit bytes that does not cut a
// UTF-8 character.
uint64_t SVGTextRunLength(const char* text, uint64_t length, uint64_t limit)
{
    // Past this test text[limit] lies inside the text, so the loop below can look at the byte
    // after the cut.
    if (length <= limit)
        return length;
    uint64_t n = limit;
    // Steps back while the byte after the cut is a continuation byte. With limit 259 and a
    // three-byte character at bytes 258 to 260, n goes from 259 to 258 and the character moves
    // whole into the next run.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    // With nothing but continuation bytes the cut stays at limit: a result of 0 would keep the
    // caller's loop from advancing.
    return n > 0 ? n : limit;
}

// The length of a well-formed UTF-8 character at text, 0 for a byte that
// starts none.
uint64_t SVGValidCharacterLength(const unsigned char* text)
{
    const unsigned char c = text[0];
    if (c < 0x80)
        return 1;
    int n = c >= 0xC2 && c <= 0xDF ? 2 : (c >= 0xE0 && c <= 0xEF ? 3 : (c >= 0xF0 && c <= 0xF4 ? 4 : 0));
    if (n == 0)
        return 0;
    // The text must end in a zero byte. A character cut short by the end fails here at that zero,
    // so nothing past it is read.
    for (int i = 1; i < n; ++i)
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    // Four lead bytes narrow the second byte: E0 and F0 to shut out overlong forms, ED surrogates
    // and F4 values above U+10FFFF. ED A0 80, for example, gives 0.
    if ((c == 0xE0 && text[1] < 0xA0) || (c == 0xED && text[1] > 0x9F) || (c == 0xF0 && text[1] < 0x90) ||
        (c == 0xF4 && text[1] > 0x8F))
        return 0;
    return uint64_t(n);
}

}  // namespace

// Works in two passes: the first makes the bytes valid UTF-8, the second collapses blanks. A blank
// is only noted, and written as one space once a visible character follows, so " a \t b " with
// both flags off becomes "a b".
void LSVGReaderBase::HandleSVGWhiteSpace(LStringLongTemplate<char>& text, bool keepLeading, bool keepTrailing)
{
    // Bytes that are not UTF-8 become "?": the text engine takes only
    // well-formed text.
    LStringLongTemplate<char> valid;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text.GetString());
    while (*t) {
        const uint64_t n = SVGValidCharacterLength(t);
        if (n == 0) {
            valid.Append('?');
            ++t;
            continue;
        }
        valid.Append(reinterpret_cast<const char*>(t), n);
        t += n;
    }
    const char* s = valid.GetString();
    LStringLongTemplate<char> out;
    bool pendingSpace = false;
    bool any = keepLeading;
    for (; *s; ++s) {
        char c = *s;
        // A line feed does not count as a blank: "a\nb" becomes "ab", while in "a\n  b" the
        // indentation gives the space.
        if (c == '\n')
            continue;
        if (static_cast<unsigned char>(c) < 33) {
            pendingSpace = any;
            continue;
        }
        if (pendingSpace)
            out.Append(' ');
        pendingSpace = false;
        out.Append(c);
        any = true;
    }
    // Text made only of blanks comes out empty, whatever the two flags say.
    if (pendingSpace && keepTrailing && !out.IsEmpty())
        out.Append(' ');
    text = out;
}

// boldFrom is the lowest weight that counts as bold, and callers differ: ProcessTextAttributes
// passes 501, the other two uses 700, so a weight of 600 is bold only in the first.
LFontAttributes LSVGReaderBase::MakeFont(const LSVGAttribute& record, int boldFrom) const
{
    int32_t style = 0;
    if (record.fontWeight >= boldFrom)
        style |= LFontAttributes::kBold;
    if (record.italic)
        style |= LFontAttributes::kItalic;
    if (record.underline)
        style |= LFontAttributes::kUnderline;
    if (record.lineThrough)
        style |= LFontAttributes::kStrikeOut;
    return LFontAttributes(record.fontFamily, record.fontSize, LFontAttributes::kUnitContext, style, 1.0f);
}

// Sets m_text in every case, to an empty string when there is nothing to take, so callers never
// see the text of an earlier element.
void LSVGReaderBase::TakeTextContent(const LXMLElement& element)
{
    // Only the element's own character data: the text of a first child
    // that is a span belongs to that span, or it would be drawn twice.
    if (!element.name) {
        m_text = element.data ? element.data : "";
        return;
    }
    m_text = "";
    const LXMLElement* first = element.children.GetHead();
    if (first && (!first->name || std::strcmp(first->name, "![CDATA[") == 0))
        m_text = first->GetElementData();
}

// Settles attributes, brushes and m_text, then hands over to the straight or the path layout.
// m_textHasContent and m_textEndsInSpace carry the handling of blanks from one call to the next.
void LSVGReaderBase::DecodeSVGElementText(const LXMLElement& element, bool span)
{
    if (element.name)
        DecodeSVGElementAttribute(element, false);
    if (!InPathOrDrawMode())
        return;
    ConvertPercentToReal();
    CreateFillStrokeBrushInfo();
    // A span goes on with the state of the text before it: "a " followed by a span " b" gives a
    // single space, because the first run already ends in one.
    if (!span) {
        m_textHasContent = false;
        m_textEndsInSpace = false;
    }
    TakeTextContent(element);
    if (m_text.IsEmpty())
        return;
    // Blanks next to a span separate words: one is kept where text comes
    // before or after, as in the document's own reading.
    if (!element.name)
        m_textMoreFollows = element.next != nullptr;
    else if (span)
        m_textMoreFollows = element.next != nullptr;
    else
        m_textMoreFollows = element.children.GetHead() && element.children.GetHead()->next;
    if (m_stack.Top()->inTextPath)
        DecodeSVGTextPath();
    else
        DecodeSVGText();
    if (m_stack.Top()->mode == LSVGAttribute::kModeDraw)
        m_text = "";
}

void LSVGReaderBase::DecodeSVGElementTref(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    LSVGAttribute* a = m_stack.Top();
    if (a->mode == LSVGAttribute::kModeDefinition)
        return;
    const LXMLElement* target = FindId(a->href.GetString());
    if (!target)
        return;
    // Percentages are resolved here and again after the target's attributes are read, since that
    // second read can bring in new ones.
    ConvertPercentToReal();
    // The referenced text's attributes apply to this record and its text is
    // laid out once, from the tref's own pen position.
    DecodeSVGElementAttribute(*target, false);
    ConvertPercentToReal();
    CreateFillStrokeBrushInfo();
    TakeTextContent(*target);
    if (m_text.IsEmpty())
        return;
    DecodeSVGText();
    if (a->mode == LSVGAttribute::kModeDraw)
        m_text = "";
}

// Lays m_text out in a straight line from the pen in the top record and leaves the pen at its end.
// In path mode the characters become outlines in m_workPath, otherwise an element of m_image.
void LSVGReaderBase::DecodeSVGText()
{
    HandleSVGWhiteSpace(m_text, m_textHasContent && !m_textEndsInSpace, m_textMoreFollows);
    // Holds for one call only: a caller that does not set it, such as the tref, gets no trailing
    // space.
    m_textMoreFollows = false;
    if (!m_text.IsEmpty()) {
        m_textHasContent = true;
        m_textEndsInSpace = m_text.GetString()[m_text.GetLength() - 1] == ' ';
    }
    LSVGAttribute* a = m_stack.Top();
    if (m_text.IsEmpty() || !InPathOrDrawMode())
        return;
    LPointTemplate<float> s{a->x.value, a->y.value};
    float h = 0;
    LVectorImageText* element = nullptr;
    if (a->mode == LSVGAttribute::kModePath) {
        m_workPath.AddString(m_text.GetString(), MakeFont(*a, 700), LDrawTextFormat(), s);
        h = ProcessTextAttributes(*a, nullptr);
    } else if (a->textAnchor == 0) {
        h = ProcessTextAttributes(*a, &element);
    } else {
        // These anchors need the width before the start is known, so the text runs twice. The
        // first run measures on the record itself and uses up its lists; the copy still holds them
        // for the second.
        LSVGAttribute copy(*a);
        ProcessTextAttributes(*a, nullptr);
        const float ex = a->x.value, ey = a->y.value;
        const float divisor = a->textAnchor == 1 ? 2.0f : 1.0f;
        // With the pen at 100 and a text 40 wide, ex is 140: anchor 1 starts at 100 - 40 / 2 = 80,
        // the other at 60.
        s = {s.x - (ex - s.x) / divisor, s.y - (ey - s.y) / divisor};
        // The first run takes its start from the x and y lists when they
        // have values, so the shifted start goes there too; otherwise the
        // anchor would be lost on every text with an x attribute.
        auto place = [](LSVGAttribute& r, int list, float v, LSVGLength& pen) {
            if (!r.own[list].IsEmpty())
                r.own[list].values[r.own[list].head] = v;
            else if (!r.inherited[list].IsEmpty())
                r.inherited[list].values[r.inherited[list].head] = v;
            pen.value = v;
        };
        place(copy, 0, s.x, copy.x);
        place(copy, 1, s.y, copy.y);
        h = ProcessTextAttributes(copy, &element);
        // The copy's pen and leftovers replace the measured ones, but the link to the next record
        // must stay the record's own.
        LSVGAttribute* link = a->next;
        *a = copy;
        a->next = link;
    }
    if (element && m_image)
        m_image->Append(element);
    else
        delete element;
    const LPointTemplate<float> e{a->x.value, a->y.value};
    UpdateSVGBoundingBox(s);
    UpdateSVGBoundingBox({e.x, s.y});
    UpdateSVGBoundingBox({e.x, e.y + h / 2});
    UpdateSVGBoundingBox({s.x, e.y + h / 2});
}

// Measures m_text run by run, moves the pen in r and returns the greatest run height. With out
// null nothing is built; otherwise out receives an element the caller owns, or null when memory
// ran out.
float LSVGReaderBase::ProcessTextAttributes(LSVGAttribute& r, LVectorImageText** out)
{
    float height = 0;
    const bool ownRotate = !r.own[4].values.IsEmpty();
    if (ownRotate && !r.inherited[4].IsEmpty())
        r.inherited[4].Take();
    const LFontAttributes font = MakeFont(r, 501);
    LVectorImageText* element = nullptr;
    if (out) {
        element = new (std::nothrow) LVectorImageText;
        if (element) {
            element->font = font;
            CopyGeneralAttributes(element);
        }
    }
    // Made on first use and then shared with AddTextPath, only to have a context to measure with.
    // If that fails, widths stay 0 and the text is still laid out.
    if (!m_measure) {
        m_measureImage.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 500, 500));
        m_measure = new (std::nothrow) LImageBufferPainter(m_measureImage);
    }
    LPaintContext* context = m_measure ? &m_measure->GetPaintContext() : nullptr;
    if (context)
        LPaintSurface::SetFont(*context, font);
    const char* text = m_text.GetString();
    uint64_t left = m_text.GetLength();
    // Own values go before inherited ones, and the fallback serves when both lists are used up.
    // Take also moves the list on, so the next run gets the next value.
    auto take = [](LSVGFloatList& first, LSVGFloatList& second, float fallback) {
        if (!first.IsEmpty())
            return first.Take();
        if (!second.IsEmpty())
            return second.Take();
        return fallback;
    };
    while (left > 0) {
        // 259 bytes and the closing zero fill both run and the segment's text. A text of 300 plain
        // letters makes runs of 259 and 41.
        const uint64_t n = SVGTextRunLength(text, left, 259);
        char run[260];
        std::memcpy(run, text, n);
        run[n] = 0;
        text += n;
        left -= n;
        float w = 0, runHeight = 0;
        if (context)
            LPaintSurface::MeasureText(*context, w, runHeight, run, LBoundingBox2T<float>{0, 0, FLT_MAX, FLT_MAX},
                                       LDrawTextFormat());
        const float x = take(r.own[0], r.inherited[0], r.x.value);
        const float y = take(r.own[1], r.inherited[1], r.y.value);
        const float dx = take(r.own[2], r.inherited[2], 0);
        const float dy = take(r.own[3], r.inherited[3], 0);
        // With a rotate list of its own the element ignores inherited rotations, even once that
        // list runs out; the last rotation then carries on through r.rotate.
        float rotation = r.rotate;
        if (!r.own[4].IsEmpty())
            rotation = r.own[4].Take();
        else if (!ownRotate && !r.inherited[4].IsEmpty())
            rotation = r.inherited[4].Take();
        if (element) {
            LVectorImageTextSegment segment;
            segment.x = x + dx;
            segment.y = y + dy;
            segment.rotation = rotation;
            std::memcpy(segment.text, run, n + 1);
            element->segments.Add(segment);
        }
        // With the pen at 10, dx 2 and a width of 30, the segment starts at 12 and the next run at
        // 42.
        r.x = LSVGLength{x + dx + w, false};
        r.y = LSVGLength{y + dy, false};
        r.rotate = rotation;
        if (runHeight > height)
            height = runHeight;
    }
    // Values no run has used move to leftover, own ones before inherited ones, and both lists end
    // up empty. Inherited rotations are dropped when the element had its own.
    for (int i = 0; i < 5; ++i) {
        r.leftover[i].Clear();
        r.leftover[i].AppendRest(r.own[i]);
        if (i != 4 || !ownRotate)
            r.leftover[i].AppendRest(r.inherited[i]);
        r.own[i].Clear();
        r.inherited[i].Clear();
    }
    if (out)
        *out = element;
    else
        delete element;
    return height;
}

void LSVGGetPathPointFromDistance(LSVGPathPointF& answer, const LArray<LPointTemplate<float>>& points, int count,
                                  float distance)
{
    // answer keeps what the caller put in it for fewer than two points, for a distance beyond the
    // end, and for a negative or NaN distance, both of which the negated test catches.
    if (count < 2 || !(distance >= 0))
        return;
    float walked = 0;
    for (int i = 1; i < count; ++i) {
        const LPointTemplate<float> a = points[i - 1], b = points[i];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        // Repeated points have no direction and would divide by zero below.
        if (length <= 0)
            continue;
        if (walked + length >= distance) {
            // For points (0,0), (10,0), (10,10) and distance 15, walked is 10 at the second line:
            // t is 0.5, the point (10,5), the direction (0,1) and the angle 90 degrees.
            const float t = (distance - walked) / length;
            const LPointTemplate<float> d{(b.x - a.x) / length, (b.y - a.y) / length};
            answer.point = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            answer.direction = d;
            answer.normal = {d.y, -d.x};
            answer.angle = float(std::atan2(double(d.y), double(d.x)) * 180.0 / 3.14159265358979323846);
            return;
        }
        walked += length;
    }
}

void LSVGReaderBase::DecodeSVGElementTextPath(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    LSVGAttribute* a = m_stack.Top();
    if (a->mode == LSVGAttribute::kModeDefinition)
        return;
    const LXMLElement* target = FindId(a->href.GetString());
    if (!target)
        return;
    ConvertPercentToReal();
    m_workPath.Clear();
    // A refused reference returns while mode and pen are still untouched. Once it is granted, both
    // must be put back and LeaveReference called before the text is laid out.
    if (!EnterReference(target))
        return;
    const int32_t mode = a->mode;
    a->mode = LSVGAttribute::kModePath;
    // The path's data starts from its own origin, not from the pen.
    const LSVGLength penX = a->x, penY = a->y;
    a->x = LSVGLength{};
    a->y = LSVGLength{};
    DecodeSVGElementPath(*target);
    a->x = penX;
    a->y = penY;
    a->mode = mode;
    LeaveReference();
    TakeTextContent(element);
    if (m_text.IsEmpty())
        return;
    m_textMoreFollows = element.children.GetHead() && element.children.GetHead()->next;
    DecodeSVGTextPath();
    if (a->mode == LSVGAttribute::kModeDraw)
        m_text = "";
}

void LSVGReaderBase::DecodeSVGTextPath()
{
    HandleSVGWhiteSpace(m_text, m_textHasContent && !m_textEndsInSpace, m_textMoreFollows);
    m_textMoreFollows = false;
    if (!m_text.IsEmpty()) {
        m_textHasContent = true;
        m_textEndsInSpace = m_text.GetString()[m_text.GetLength() - 1] == ' ';
    }
    // The blank flags above are kept up to date in other modes too, though only draw mode places
    // characters.
    if (m_stack.Top()->mode == LSVGAttribute::kModeDraw && !m_text.IsEmpty())
        AddTextPath();
}

namespace {

// The work path's outline as one run of points, curves cut into 16 lines
// each.
struct SVGPolyLineSink {
    LVector<LPointTemplate<float>>& points;
    LPointTemplate<float> current;
    LPointTemplate<float> start;
    void MoveTo(const LPointTemplate<float>& p)
    {
        points.Add(p);
        current = start = p;
    }
    void LineTo(const LPointTemplate<float>& p)
    {
        points.Add(p);
        current = p;
    }
    void CurveTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2, const LPointTemplate<float>& e)
    {
        // current must stay at the curve's start until the loop ends, as all 16 points come from
        // the same four control points. The start is already in the list, and i = 16 gives the
        // end.
        for (int i = 1; i <= 16; ++i) {
            points.Add(LCubicPoint(current, c1, c2, e, i / 16.0f));
        }
        current = e;
    }
    void Close() { LineTo(start); }
};

// The length of the UTF-8 character that starts with the byte.
int SVGCharacterLength(unsigned char c)
{
    // A continuation byte gives 1 as well, so the caller's loop moves on whatever the byte.
    if (c < 0xC0)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return 4;
}

}  // namespace

// Places m_text along m_workPath, one segment with its own rotation for each character. The
// distance walked and the offsets live in the record, so a later call on the same record goes on
// where this one stopped.
void LSVGReaderBase::AddTextPath()
{
    LSVGAttribute* a = m_stack.Top();
    LVectorImageText* element = new (std::nothrow) LVectorImageText;
    if (!element)
        return;
    element->font = MakeFont(*a, 700);
    CopyGeneralAttributes(element);
    if (!m_image || !m_image->Append(element))
        return;
    if (!m_measure) {
        m_measureImage.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 500, 500));
        m_measure = new (std::nothrow) LImageBufferPainter(m_measureImage);
    }
    LPaintContext* context = m_measure ? &m_measure->GetPaintContext() : nullptr;
    if (context)
        LPaintSurface::SetFont(*context, element->font);
    LVector<LPointTemplate<float>> line;
    if (const LCGPath* outline = m_workPath.GetCGPath()) {
        SVGPolyLineSink sink{line, {}, {}};
        outline->Replay(sink);
    }
    LArray<LPointTemplate<float>> points;
    const int count = line.GetCount() > 0x7FFFFFFF ? 0x7FFFFFFF : int(line.GetCount());
    if (count > 0 && points.SetArrayCapacity(uint64_t(count)))
        for (int i = 0; i < count; ++i)
            points[i] = line[i];
    const char* text = m_text.GetString();
    const uint64_t length = m_text.GetLength();
    // One character at a time: a byte of a multi-byte character alone
    // would be no text at all.
    for (uint64_t i = 0; i < length;) {
        uint64_t n = uint64_t(SVGCharacterLength(static_cast<unsigned char>(text[i])));
        if (i + n > length)
            n = length - i;
        char character[8] = {};
        std::memcpy(character, text + i, n);
        i += n;
        float w = 0, h = 0;
        if (context)
            LPaintSurface::MeasureText(*context, w, h, character, LBoundingBox2T<float>{0, 0, 500, 500},
                                       LDrawTextFormat());
        // The offsets add up: a dx of 3 shifts this character and those after it, and the next dx
        // adds to that.
        float ox = a->pathOffsetX, oy = a->pathOffsetY;
        if (!a->own[2].IsEmpty())
            ox += a->own[2].Take();
        else if (!a->inherited[2].IsEmpty())
            ox += a->inherited[2].Take();
        if (!a->own[3].IsEmpty())
            oy += a->own[3].Take();
        else if (!a->inherited[3].IsEmpty())
            oy += a->inherited[3].Take();
        LSVGPathPointF place;
        // The path is read at the character's middle, and the start lies half a width back along
        // the tangent. At pathDistance 20 and width 10 that means reading at 25 and starting 5
        // before that point.
        LSVGGetPathPointFromDistance(place, points, count > 0 && points.Get() ? count : 0, a->pathDistance + w / 2);
        LPointTemplate<float> position{place.point.x - place.direction.x * w / 2,
                                       place.point.y - place.direction.y * w / 2};
        if (ox != 0)
            position = {position.x + place.direction.x * ox, position.y + place.direction.y * ox};
        // On a path running right the normal is (0, -1), so a positive oy moves the character
        // towards larger y, down the page.
        if (oy != 0)
            position = {position.x - place.normal.x * oy, position.y - place.normal.y * oy};
        LVectorImageTextSegment segment;
        segment.x = position.x;
        segment.y = position.y;
        segment.rotation = place.angle;
        std::memcpy(segment.text, character, n + 1);
        element->segments.Add(segment);
        a->x = LSVGLength{ox + place.point.x, false};
        a->y = LSVGLength{place.point.y + oy, false};
        a->pathOffsetX = ox;
        a->pathOffsetY = oy;
        // Only the width counts: ox shifts the finished position and does not change where the
        // next character is looked up.
        a->pathDistance += w;
    }
    // Only the dx and dy lists are used along a path; those for x, y and rotation stay as they
    // were.
    for (int i = 2; i < 4; ++i) {
        a->leftover[i].Clear();
        a->leftover[i].AppendRest(a->own[i]);
        a->leftover[i].AppendRest(a->inherited[i]);
        a->own[i].Clear();
        a->inherited[i].Clear();
    }
}
