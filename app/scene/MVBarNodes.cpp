/*
 * Draws, measures and hit-tests what a bar shows once across its system: bar lines with repeat
 * dots, the repeat mark or "To Coda" text, and the multi-measure rest. Bar lines are built ahead
 * of drawing: UpdatePath walks the visible parts, fills an outline in millimetres and adds one hit
 * box per drawn part, which picking and drawing then read. The repeat mark keeps no geometry and
 * works out its box from the bar at each call. The rest takes its sizes from UpdateNodeInfo, which
 * has to run before it is drawn or picked. Layout values are in stave heights and become
 * millimetres when multiplied by the score's stave height.
 */
#include "app/scene/MVBarNodes.h"

#include "app/scene/MVSceneVoiceFilter.h"

#include <algorithm>
#include <cstdio>

#include "app/layout/MVPathManager.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVPainter.h"
#include "mac/drawing/LGuiCursor.h"

namespace {

// Millimetres per stave height when a drawing node has lost its score.
constexpr float kMVBarNodesDefaultUnit = 8.0f;
// The first of nine consecutive glyph slots, 70 to 78. MVBarNodesRepeatPath adds fixed offsets to
// it, so the glyphs must stay in that order in the path manager.
constexpr uint32_t kMVBarNodesCodaPath = 70;
const char* const kMVBarNodesToCoda = "To Coda";

float MVBarNodesUnit(const MVBar* bar)
{
    const MVScore* score = MVGetScore(bar);
    return score ? score->staveHeight : kMVBarNodesDefaultUnit;
}

// The per-stave arrays may lag behind the score's staves; a stave without
// an entry is treated as not shown in the system.
bool MVBarNodesStaveShown(const MVSystem& system, uint32_t index)
{
    // The count is tested first, so hidden is not read past its end.
    return index < system.perStaveCount && !system.hidden[index];
}

// A stave of the part that draws in the system.
bool MVBarNodesPartStaveShown(const MVScore& score, const MVSystem& system, const MVStave* stave)
{
    return stave && stave->index < score.staveCount && MVBarNodesStaveShown(system, stave->index);
}

// The half gap between two lines, stave heights; 0 for a stave with fewer
// than two lines, which has no gap.
float MVBarNodesHalfGap(const MVStave& stave)
{
    // Five lines on a standard stave give 1 / 4 / 2 = 0.125. An uncollapsed tablature comes to
    // lineDistance / 8 whatever its line count, because g cancels out. A collapsed stave shares a
    // height of 0.1 among its gaps: six lines give 0.1 / 5 / 2 = 0.01.
    const uint32_t n = stave.lineCount;
    const uint32_t g = n == 0 ? 0 : n - 1;
    // Also keeps the division by g below from dividing by zero.
    if (g == 0)
        return 0;
    float h = 1.0f;
    if (stave.bCollapsed)
        h = 0.1f;
    else if (stave.staffType == MVStaffTypeTablature && n >= 2)
        h = static_cast<float>(g) * stave.lineDistance * 0.25f;
    return h / static_cast<float>(g) / 2.0f;
}

// One rectangle of a bar line, edges in thin-line widths from the line.
struct MVBarNodesEdges {
    // Negative values lie to the left of the node's x. One width is 0.03 stave heights, the factor
    // b in UpdatePath.
    float left;
    float right;
};

struct MVBarNodesKind {
    // Only the first rectCount entries are meaningful.
    MVBarNodesEdges rects[3];
    uint32_t rectCount;
    bool dots;
    // Centre of the dot column, read only when dots is set.
    float dotColumn;
    // The span that answers a pick, dots included. With a dot radius of 1.5, begin repeat ends at
    // 3 + 1.5 = 4.5, end repeat starts at -11 - 1.5 = -12.5, and double repeat starts at -15 - 1.5
    // = -16.5. A change to the dot radius or columns in AddDots has to be carried over here.
    MVBarNodesEdges hit;
};

// Kinds 0 to 5: standard, double, end, begin repeat, end repeat, double
// repeat. Thick lines are 4 wide, 3 apart from a thin one.
const MVBarNodesKind kMVBarNodesKinds[6] = {
    {{{-1, 0}}, 1, false, 0, {-1, 0}},
    {{{-1, 0}, {-5, -4}}, 2, false, 0, {-5, 0}},
    {{{-4, 0}, {-8, -7}}, 2, false, 0, {-8, 0}},
    {{{-8, -4}, {-1, 0}}, 2, true, 3, {-8, 4.5f}},
    {{{-4, 0}, {-8, -7}}, 2, true, -11, {-12.5f, 0}},
    {{{-12, -11}, {-8, -4}, {-1, 0}}, 3, true, 3, {-16.5f, 4.5f}},
};

// The glyph slot of a repeat mark; the empty slot for none, for "To Coda"
// (a text) and for values out of range.
uint32_t MVBarNodesRepeatPath(MVBarLineRepeat mark)
{
    switch (mark) {
    case MVBarRepeatCoda: return kMVBarNodesCodaPath;
    case MVBarRepeatSegno: return kMVBarNodesCodaPath + 1;
    case MVBarRepeatFine: return kMVBarNodesCodaPath + 2;
    case MVBarRepeatDalSegno: return kMVBarNodesCodaPath + 3;
    case MVBarRepeatDaCapo: return kMVBarNodesCodaPath + 4;
    case MVBarRepeatDalSegnoAlCoda: return kMVBarNodesCodaPath + 5;
    case MVBarRepeatDaCapoAlCoda: return kMVBarNodesCodaPath + 6;
    case MVBarRepeatDalSegnoAlFine: return kMVBarNodesCodaPath + 7;
    case MVBarRepeatDaCapoAlFine: return kMVBarNodesCodaPath + 8;
    default: return MVPathManager::kEmptyPath;
    }
}

LFontAttributes MVBarNodesToCodaFont()
{
    // The size of 0.6 is in stave heights: EvDraw scales the matrix by the stave height before
    // drawing, and GetBoundingRect multiplies the measured size by it.
    return LFontAttributes(MVGetDefaultFontName(), 0.6f, LFontAttributes::kUnitContext, LFontAttributes::kItalic,
                           1.0f);
}

} // namespace

// --- Bar line ---------------------------------------------------------------

MVBarLineNode::MVBarLineNode(MVBar* bar, bool startRepeat) : m_bar(bar), m_startRepeat(startRepeat) {}

MVBarLineNode::~MVBarLineNode()
{
    m_bar = nullptr;
}

void MVBarLineNode::UpdatePath(MVBarLineType kind)
{
    // Cleared before the early return, so a bar without a score or staves is left with nothing to
    // draw or pick instead of its previous line.
    m_outline.Clear();
    m_bounds = {};
    m_hitBoxes.SetCount(0);
    const MVScore* score = MVGetScore(m_bar);
    if (!score || score->staveCount == 0 || !score->parts.GetHead())
        return;
    const MVSystem& system = *m_bar->system;
    const float u = score->staveHeight;
    const float b = 0.03f * u;
    // A kind outside 0 to 5 gets no spec: its parts add no rectangles, yet still move y on and add
    // an empty hit box.
    const MVBarNodesKind* spec = kind >= 0 && kind <= 5 ? &kMVBarNodesKinds[kind] : nullptr;

    // The bottom of the last drawn part. Each part starts below it by the spacing of its first
    // shown stave; invisible parts and parts without a shown stave take up no room.
    float y = 0;
    for (const MVPart* part = score->parts.GetHead(); part; part = part->next) {
        if (!part->visible)
            continue;
        const MVStave* first = nullptr;
        for (uint32_t k = 0; k < part->staveCount && !first; ++k)
            if (MVBarNodesPartStaveShown(*score, system, part->staves[k]))
                first = part->staves[k];
        if (!first)
            continue;
        const float top = y + system.staveSpacing[first->index] * u;
        const float h = system.GetPartHeight(*part, false) * u;
        // The line reaches 0.01 stave heights past the part at both ends, hence the 0.02 added to
        // the height.
        const float rectTop = top - 0.01f * u;
        const float rectHeight = h + 0.02f * u;

        LBoundingBox2T<float> hit;
        if (spec) {
            for (uint32_t r = 0; r < spec->rectCount; ++r) {
                const MVBarNodesEdges& e = spec->rects[r];
                m_outline.AddRectangle(e.left * b, rectTop, (e.right - e.left) * b, rectHeight);
            }
            // The dots are placed from the true top of the part, not from the extended rectTop.
            if (spec->dots)
                AddDots(*part, kind, spec->dotColumn * b, top, m_outline);
            hit = {spec->hit.left * b, rectTop, spec->hit.right * b, rectTop + rectHeight};
        }
        // Added for each drawn part, so the number of boxes equals the number of drawn parts.
        // GetHitBox counts back from the end.
        m_hitBoxes.Add(hit);
        y = top + h;
    }
    // Kept so that GetBoundingRect need not convert the outline each time. Picking goes by the hit
    // boxes instead.
    m_bounds = m_outline.ToPath().GetBoundsFast();
}

void MVBarLineNode::AddDots(const MVPart& part, MVBarLineType kind, float x, float y, MVShapeOutline& path)
{
    const MVScore* score = MVGetScore(m_bar);
    if (!score || part.staveCount == 0)
        return;
    const MVSystem& system = *m_bar->system;
    const float u = score->staveHeight;
    const float b = 0.03f * u;
    const float r = 1.5f * b;
    // The left column of a double repeat. Its thick line spans -8 to -4 with the centre at -6, and
    // the columns at 3 and -15 both stand 9 widths from it.
    const float second = -15.0f * b;
    // UpdatePath has already added the first shown stave's spacing to y. Only the staves after it
    // add their own, otherwise the first would be counted twice.
    bool drawn = false;
    for (uint32_t k = 0; k < part.staveCount; ++k) {
        const MVStave* stave = part.staves[k];
        if (!MVBarNodesPartStaveShown(*score, system, stave))
            continue;
        if (drawn)
            y += system.staveSpacing[stave->index] * u;
        drawn = true;
        // A tablature of fewer than two lines has no gaps to put dots in.
        if (stave->IsTablature() && stave->lineCount < 2) {
            // The height is still added, so that the staves below keep their places.
            y += stave->GetStaveHeight() * u;
            continue;
        }
        // Each stave has its own places: a standard stave after a
        // tablature is dotted like any other.
        float first = 0.375f * u;
        // For a standard stave the dots fall at 0.375 and 0.625, the middles of the two inner gaps
        // of five lines. The steps 0.375 + 0.25 + 0.375 add up to one full stave height.
        float gap = 0.25f * u;
        if (stave->IsTablature()) {
            first = GetFirstDotY(*stave) * u;
            gap = GetSecondDotY(*stave) * u;
        }
        y += first;
        path.AddCircle(x, y, r);
        if (kind == MVBarLineDoubleRepeat)
            path.AddCircle(second, y, r);
        const float y2 = y + gap;
        path.AddCircle(x, y2, r);
        if (kind == MVBarLineDoubleRepeat)
            path.AddCircle(second, y2, r);
        // The dots lie symmetrically, so a second step of first leads from the lower dot to the
        // stave's bottom, ready for the next stave's spacing.
        y = y2 + first;
    }
}

float MVBarLineNode::GetFirstDotY(const MVStave& stave) const
{
    const float f = MVBarNodesHalfGap(stave);
    if (!stave.IsTablature())
        return 3.0f * f;
    // Counted in half gaps, where odd numbers are gap centres. For 3 to 12 lines, twice this value
    // plus GetSecondDotY's makes the whole height: six lines give 3 + 4 + 3 = 10 half gaps, or
    // five gaps. AddDots relies on that sum, so the two methods must be changed together.
    const uint32_t n = stave.lineCount;
    uint32_t k = 3;
    if (n >= 3 && n <= 12)
        k = n % 2 == 1 ? n - 2 : n - 3;
    return static_cast<float>(k) * f;
}

float MVBarLineNode::GetSecondDotY(const MVStave& stave) const
{
    const float f = MVBarNodesHalfGap(stave);
    if (!stave.IsTablature())
        return 2.0f * f;
    // An odd line count puts the dots in the two gaps beside the middle line, one gap (2 half
    // gaps) apart. An even count from 4 has a middle gap, which stays empty, so the dots are two
    // gaps (4 half gaps) apart.
    const uint32_t n = stave.lineCount;
    uint32_t m = 2;
    if (n >= 4 && n <= 12)
        m = n % 2 == 0 ? 4 : 2;
    return static_cast<float>(m) * f;
}

LBoundingBox2T<float> MVBarLineNode::GetBoundingRect()
{
    return m_bounds;
}

MVPickable* MVBarLineNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    for (uint64_t i = 0; i < GetHitBoxCount(); ++i) {
        LBoundingBox2T<float> box = MVTransformCorners(matrix, GetHitBox(i));
        // Widened about the centre, after the transform, so the tolerance does not depend on zoom:
        // a box from 100 to 101 answers from 98 to 103. The height is left as it is.
        if (box.right - box.left < 5.0f) {
            const float middle = (box.left + box.right) / 2.0f;
            box.left = middle - 2.5f;
            box.right = middle + 2.5f;
        }
        if (MVBoxContains(box, x, y))
            return this;
    }
    return nullptr;
}

void MVBarLineNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    // The chord-and-lyrics mode of the editor view hides bar lines; a tree
    // drawn without a view always draws them.
    if (MVSceneChordLyricMode(*this))
        return;
    // The outline is already in millimetres, so no stave-height scale is applied here, unlike in
    // the other two nodes.
    painter.TransformReset(matrix);
    painter.FillPath(MVOpaqueColour(GetColor()), m_outline.ToPath());
}

// --- Repeat mark --------------------------------------------------------------

MVBarLineRepeatNode::MVBarLineRepeatNode(MVBar* bar) : m_bar(bar) {}

LBoundingBox2T<float> MVBarLineRepeatNode::GetBoundingRect()
{
    if (!m_bar || m_bar->repeatMark == MVBarRepeatNone)
        return {};
    const float u = MVBarNodesUnit(m_bar);
    if (m_bar->repeatMark == MVBarRepeatToCoda) {
        // The text starts at the node's x and is centred on its y. EvDraw uses this same box, so
        // what is picked matches what is drawn.
        const MVStringSize size = MVMeasureStringFloat(kMVBarNodesToCoda, MVBarNodesToCodaFont(), true, true);
        return {0, -size.height / 2.0f * u, size.width * u, size.height / 2.0f * u};
    }
    const LBoundingBox2T<float>& glyph =
        MVPathManager::GetInstance().GetPath(MVBarNodesRepeatPath(m_bar->repeatMark)).bounds;
    return {glyph.left * u, glyph.top * u, glyph.right * u, glyph.bottom * u};
}

MVPickable* MVBarLineRepeatNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    return MVBoxContains(MVTransformCorners(matrix, GetBoundingRect()), x, y) ? this : nullptr;
}

void MVBarLineRepeatNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_bar)
        return;
    const MVBarLineRepeat mark = m_bar->repeatMark;
    const uint32_t slot = MVBarNodesRepeatPath(mark);
    // "To Coda" maps to the empty slot as well, so it has to be let through by name before the
    // slot is judged.
    if (mark != MVBarRepeatToCoda && slot == MVPathManager::kEmptyPath)
        return;
    const float u = MVBarNodesUnit(m_bar);
    LMatrix<float> scaled = matrix;
    scaled.Scale(u, u);
    painter.TransformReset(scaled);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    if (mark != MVBarRepeatToCoda) {
        painter.FillPath(colour, MVPathManager::GetInstance().GetPath(slot));
        return;
    }
    // The box below is divided by u. Written this way, the test also turns away a NaN.
    if (!(u > 0))
        return;
    // In millimetres, while the matrix is already scaled by u; dividing the edges by u brings them
    // back to stave heights and avoids scaling twice.
    const LBoundingBox2T<float> rect = GetBoundingRect();
    painter.SetFont(MVBarNodesToCodaFont());
    painter.DrawText(colour, kMVBarNodesToCoda,
                     LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true),
                     LBoundingBox2T<float>{rect.left / u, rect.top / u, rect.right / u, rect.bottom / u});
}

MVCell* MVBarLineRepeatNode::GetCell()
{
    return m_bar ? m_bar->GetCell(0) : nullptr;
}

// --- Multi-measure rest -------------------------------------------------------

MVMultiMeasureRestNode::MVMultiMeasureRestNode(MVBar* bar) : m_bar(bar) {}

void MVMultiMeasureRestNode::ComputePosition(float& width, float& x)
{
    // Both results are set before the early return, so callers can read them even without a bar.
    width = 0;
    x = 0;
    if (!m_bar)
        return;
    const MVBar& bar = *m_bar;
    // Leaves 0.4 free at each side of the bar's body, which begins after the clef, key, time
    // signature and repeat margin. A body of 4 with no extra width gives a figure 3.2 wide.
    width = bar.bodyWidth + bar.extraWidth - 0.8f;
    x = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + 0.4f;
    // Too narrow a figure is widened about its centre.
    if (width < 0.75f) {
        // A width of 0.35 moves x left by 0.2 and becomes 0.75, which leaves the centre where it
        // was.
        x += (width - 0.75f) / 2.0f;
        width = 0.75f;
    }
}

MVStringSize MVMultiMeasureRestNode::MeasureTextDimension() const
{
    const MVScore* score = MVGetScore(m_bar);
    if (!score)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%u", m_bar->multiRestCount);
    return MVMeasureStringFloat(text, score->tupletNumberFont, true, true);
}

void MVMultiMeasureRestNode::UpdateNodeInfo()
{
    if (!m_bar || !m_bar->system)
        return;
    const MVStringSize size = MeasureTextDimension();
    m_textWidth = size.width;
    m_textHeight = size.height;
    float width = 0;
    float x = 0;
    ComputePosition(width, x);
    float bottom = 0;
    const float top = m_bar->system->GetStaveLinesYRange(bottom);
    // The top is raised by the text height because the count stands on the stave's top edge, above
    // the figure.
    m_box = {x, top - m_textHeight, x + width, bottom};
}

LBoundingBox2T<float> MVMultiMeasureRestNode::GetBoundingRect()
{
    const float u = MVBarNodesUnit(m_bar);
    return {m_box.left * u, m_box.top * u, m_box.right * u, m_box.bottom * u};
}

MVPickable* MVMultiMeasureRestNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const MVScore* score = MVGetScore(m_bar);
    if (!score)
        return nullptr;
    const MVSystem& system = *m_bar->system;
    const float u = score->staveHeight;
    // Centres the count on the figure: a box from 2 to 8 with a text 1 wide starts at 4.5.
    const float c = (m_box.left + m_box.right) / 2.0f - m_textWidth / 2.0f;
    float v = 0;
    // The smaller count keeps the index inside both the score's staves and the system's per-stave
    // arrays.
    const uint32_t count = std::min(score->staveCount, system.perStaveCount);
    for (uint32_t i = 0; i < count; ++i) {
        v += system.staveSpacing[i];
        // At this point v is the stave's top, and the count occupies the text height just above
        // it. The stave's own height is added afterwards to reach the next one.
        const LBoundingBox2T<float> rect{c * u, (v - m_textHeight) * u, (c + m_textWidth) * u, v * u};
        if (MVBoxContains(MVTransformCorners(matrix, rect), x, y))
            return this;
        if (const MVStave* stave = score->staves[i])
            v += stave->GetStaveHeight();
    }
    return nullptr;
}

void MVMultiMeasureRestNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    const MVScore* score = MVGetScore(m_bar);
    if (!score)
        return;
    const MVSystem& system = *m_bar->system;
    const float u = score->staveHeight;
    float width = 0;
    float x = 0;
    // The figure's place is worked out afresh from the bar, but the text height further down is
    // the one stored by UpdateNodeInfo.
    ComputePosition(width, x);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    // Seven digits at most, as the count is printed.
    char text[8];
    std::snprintf(text, sizeof text, "%u", m_bar->multiRestCount);
    const LDrawTextFormat format(kAlignmentXCenter, kAlignmentYCenter, kTextWrappingWrap, kTextTrimmingNone, true);

    // The running top of the current stave, in stave heights. Skipped staves add neither spacing
    // nor height.
    float y = 0;
    for (uint32_t i = 0; i < score->staveCount; ++i) {
        const MVStave* stave = score->staves[i];
        if (!stave || !stave->part || !stave->part->visible || !MVBarNodesStaveShown(system, i))
            continue;
        y += system.staveSpacing[i];
        const float h = stave->GetStaveHeight();
        // A figure one unit high, centred on the stave's middle.
        LMatrix<float> figure = matrix;
        // The scale comes first, so the translation after it is given in stave heights. A stave
        // 1.5 high shifts the figure down by 0.25, which puts the bar's middle, 0.5, at 0.75.
        figure.Scale(u, u);
        figure.Translate(x, y + (h - 1.0f) / 2.0f);
        painter.TransformReset(figure);
        painter.FillRect(colour, 0, 0.4f, width, 0.2f);
        painter.FillRect(colour, 0, 0.25f, 0.04f, 0.5f);
        painter.FillRect(colour, width - 0.04f, 0.25f, 0.04f, 0.5f);

        painter.SetFont(score->tupletNumberFont);
        // Starts again from the plain matrix, since the figure's vertical centring must not shift
        // the count; y is put into the text box instead.
        LMatrix<float> count = matrix;
        count.Scale(u, u);
        count.Translate(x, 0);
        painter.TransformReset(count);
        painter.DrawText(colour, text, format, LBoundingBox2T<float>{0, y - m_textHeight, width, y});
        y += h;
    }
}

void MVBarLineNode::EvOnFocused()
{
    // A begin-repeat line keeps the ordinary pointer, as does an end line for which
    // MVBarLineIsInsideSystem is false.
    if (!m_startRepeat && MVBarLineIsInsideSystem(m_bar))
        LGuiCursor::SetCursorTypeResizeLeftRight();
}

// Sets the arrow unconditionally, including after a focus that left the pointer unchanged.
void MVBarLineNode::EvLeaveFocus() { LGuiCursor::SetCursorTypeArrow(); }
