// The tuplet node and the tuplet's scene update: one node per system the
// tuplet crosses, each under its system's node.

#include "app/scene/MVTupletNode.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneUpdate.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiPen.h"

namespace {

// Half a notehead past each end note.
constexpr float kMVTupletNodeOverhang = 0.1625f;
constexpr float kMVTupletNodeHook = 0.2f;
constexpr float kMVTupletNodeMargin = 0.01f;
constexpr float kMVTupletNodeLineWidth = 0.02f;

struct MVTupletNodePlace {
    MVScore* score = nullptr;
    const MVBar* firstBar = nullptr;
};

// The score and the first bar of the note's system; false when a link on
// the way is missing.
bool MVTupletNodeFind(const MVNote* note, MVTupletNodePlace& place)
{
    // Each link is tested before the next is followed, so a note taken out of its voice, bar,
    // system or page ends in false instead of a null access.
    const MVCell* cell = note && note->voice ? note->GetCell() : nullptr;
    const MVBar* bar = cell ? cell->bar : nullptr;
    const MVSystem* system = bar ? bar->system : nullptr;
    MVScore* score = system && system->page ? system->page->score : nullptr;
    if (!score)
        return false;
    place.score = score;
    // Only the score decides success. The first bar may still be null, which MVTupletNodeNoteX
    // allows for.
    place.firstBar = score->GetBar(system->firstBar);
    return true;
}

// Stave heights from the start of the note's system.
float MVTupletNodeNoteX(const MVNote& note, const MVTupletNodePlace& place)
{
    // Call this only after MVTupletNodeFind accepted the note, since the cell and its bar are used
    // unchecked.
    const MVCell* cell = note.GetCell();
    const MVBar& bar = *cell->bar;
    const float u = place.score->staveHeight;
    // Page distances become stave heights: a cell 40 units right of the system's first bar at a
    // stave height of 8 gives 5. A null first bar or a zero stave height gives 0 instead of a bad
    // access or division.
    const float fromSystem = place.firstBar && u != 0 ? (cell->pageX - place.firstBar->pageX) / u : 0;
    return fromSystem + bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + note.position;
}

// The height at x of the line through a and b: from (0, 0) to (4, 1), x = 1 gives 0.25. A line
// with almost no width answers a.y, which avoids dividing by nearly zero.
float MVTupletNodeLineY(const LPointTemplate<float>& a, const LPointTemplate<float>& b, float x)
{
    const float dx = b.x - a.x;
    if (std::fabs(dx) < 1e-6f)
        return a.y;
    return a.y + (b.y - a.y) * (x - a.x) / dx;
}

// The score keeps the size as a multiple of the stave height. Measuring and drawing both take the
// font from here, so the number fits the rectangle measured for it.
LFontAttributes MVTupletNodeFont(const MVScore& score)
{
    LFontAttributes font = score.tupletNumberFont;
    font.size *= score.staveHeight;
    font.sizeUnit = LFontAttributes::kUnitContext;
    return font;
}

bool MVTupletNodeBracketShown(const MVTuplet& tuplet)
{
    return tuplet.bracketMode != MVTuplet::kBracketNone;
}

} // namespace

MVTupletNode::MVTupletNode(MVTuplet* tuplet) : m_tuplet(tuplet) {}

// The mode is read again here although UpdateTuplet already chose the text, so switching the
// number off hides it even before the next layout.
bool MVTupletNode::ShowsNumber() const
{
    return m_tuplet && m_first && m_text[0] != '\0' &&
           (m_tuplet->numberMode == MVTuplet::kNumberCount || m_tuplet->numberMode == MVTuplet::kNumberRatio);
}

void MVTupletNode::UpdateTuplet(float startX, float endX)
{
    // This return and the next leave the earlier geometry and score as they were.
    if (!m_tuplet || !m_tuplet->first || !m_tuplet->last)
        return;
    const MVNote& first = *m_tuplet->first;
    const MVNote& last = *m_tuplet->last;
    const MVCell* firstCell = first.voice ? first.GetCell() : nullptr;
    const MVCell* lastCell = last.voice ? last.GetCell() : nullptr;
    if (!firstCell || !lastCell || !firstCell->bar || !lastCell->bar)
        return;
    MVTupletNodePlace start;
    MVTupletNodePlace end;
    if (!MVTupletNodeFind(&first, start) || !MVTupletNodeFind(&last, end)) {
        // Without a score EvDraw and IntersectPoint both give up, so the stale points are neither
        // drawn nor hit.
        m_score = nullptr;
        return;
    }
    m_score = start.score;
    const float u = m_score->staveHeight;

    // Exactly 0 marks an end that lies on the tuplet's own note; any other value is used as the x
    // of a cut at a system's edge. A tuplet within one system has both flags set.
    m_first = startX == 0;
    m_last = endX == 0;
    const bool above = m_tuplet->placement == MVTuplet::kPlacementAbove;
    const float* offsets = m_tuplet->offsets;
    // Y grows downward, so a positive offset moves the bracket away from the notes on either side.
    // A height of -1 with an offset of 0.5 gives -1.5 above, while a height of 2 gives 2.5 below.
    const float yStart = m_tuplet->bracketHeights[0] + (above ? -offsets[0] : offsets[0]);
    const float yEnd = m_tuplet->bracketHeights[1] + (above ? -offsets[1] : offsets[1]);
    const float xStart = m_first ? MVTupletNodeNoteX(first, start) - kMVTupletNodeOverhang : startX;
    const float xEnd = m_last ? MVTupletNodeNoteX(last, end) + kMVTupletNodeOverhang : endX;
    // The hooks turn back towards the notes: down from a bracket above, up from one below.
    const float hook = above ? kMVTupletNodeHook : -kMVTupletNodeHook;

    // All layout up to the final scaling is in stave heights; only the members hold scene units.
    LPointTemplate<float> p[kPointCount];
    p[kStartHook] = {xStart, yStart + hook};
    p[kStart] = {xStart, yStart};
    p[kEnd] = {xEnd, yEnd};
    p[kEndHook] = {xEnd, yEnd + hook};

    // Later pieces keep an empty text, so the number appears once however many systems the tuplet
    // crosses. The buffer of ten bytes holds at most nine characters.
    m_text[0] = '\0';
    const int32_t mode = m_tuplet->numberMode;
    if (m_first && mode == MVTuplet::kNumberCount)
        std::snprintf(m_text, sizeof m_text, "%u", m_tuplet->actual);
    else if (m_first && mode == MVTuplet::kNumberRatio)
        std::snprintf(m_text, sizeof m_text, "%u:%u", m_tuplet->actual, m_tuplet->normal);
    const float midX = (xStart + xEnd) / 2;
    const float midY = (yStart + yEnd) / 2;
    LBoundingBox2T<float> box{};
    // The measured size is divided by the stave height below, so a zero height drops the number.
    const bool number = m_text[0] != '\0' && u != 0;
    // Both gap points start at the middle, which closes the gap: the two halves then meet in an
    // unbroken line.
    float gapStart = midX;
    float gapEnd = midX;
    if (number) {
        const MVStringSize size = MVMeasureStringFloat(m_text, MVTupletNodeFont(*m_score), true, true);
        const float cx = midX + offsets[2];
        const float cy = midY + offsets[3];
        const float hw = size.width / u / 2;
        const float hh = size.height / u / 2;
        box = {cx - hw, cy - hh, cx + hw, cy + hh};
        // The line opens only where the number covers it. On a line from 0 to 10, a centred number
        // 1 wide leaves a gap from 4.5 to 5.5; a number moved clear of the line by its offsets
        // leaves it whole.
        if (MVIsSegmentIntersectRectangle(p[kStart], p[kEnd], box)) {
            gapStart = box.left;
            gapEnd = box.right;
        }
    } else {
        // Also clears a text formatted above when the stave height is zero, so ShowsNumber agrees
        // with the empty rectangle.
        m_text[0] = '\0';
    }
    // The gap's ends are put on the slanted line, so both halves keep the slope of the whole
    // bracket.
    p[kGapStart] = {gapStart, MVTupletNodeLineY(p[kStart], p[kEnd], gapStart)};
    p[kGapEnd] = {gapEnd, MVTupletNodeLineY(p[kStart], p[kEnd], gapEnd)};

    float upper;
    float lower;
    // The smaller y is the upper edge. Above the notes the line is on top and the hook tips are
    // lowest; below the notes it is the other way round.
    if (above) {
        upper = std::fmin(yStart, yEnd);
        lower = std::fmax(p[kStartHook].y, p[kEndHook].y);
    } else {
        upper = std::fmin(p[kStartHook].y, p[kEndHook].y);
        lower = std::fmax(yStart, yEnd);
    }
    LBoundingBox2T<float> rect{xStart - kMVTupletNodeMargin, upper - kMVTupletNodeMargin, xEnd + kMVTupletNodeMargin,
                               lower + kMVTupletNodeMargin};
    // A piece without a number leaves the box out: it would take in the
    // node's origin.
    if (number) {
        rect.left = std::fmin(rect.left, box.left);
        rect.top = std::fmin(rect.top, box.top);
        rect.right = std::fmax(rect.right, box.right);
        rect.bottom = std::fmax(rect.bottom, box.bottom);
    }
    for (int i = 0; i < kPointCount; ++i)
        m_points[i] = p[i] * u;
    m_rect = {rect.left * u, rect.top * u, rect.right * u, rect.bottom * u};
    m_numberRect = number ? LBoundingBox2T<float>{box.left * u, box.top * u, box.right * u, box.bottom * u}
                          : LBoundingBox2T<float>{};
}

void MVTupletNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_score || !m_tuplet || !MVSceneVoiceDrawn(*this, m_tuplet->first))
        return;
    const LGuiColor c = GetColor();
    const LGuiColorAlpha colour{c.red, c.green, c.blue, 255};
    painter.TransformReset(matrix);
    const float u = m_score->staveHeight;
    if (MVTupletNodeBracketShown(*m_tuplet)) {
        LGraphicsPath path;
        // The opening hook belongs to the first piece alone. Later pieces have no number, so their
        // gap points coincide and the line runs straight through.
        if (m_first) {
            path.BeginFigure(m_points[kStartHook]);
            path.LineTo(m_points[kStart]);
            path.LineTo(m_points[kGapStart]);
        } else {
            path.BeginFigure(m_points[kStart]);
            path.LineTo(m_points[kGapStart]);
            path.LineTo(m_points[kGapEnd]);
        }
        // A new figure lifts the pen, which leaves the gap behind the number unstroked.
        path.BeginFigure(m_points[kGapEnd]);
        path.LineTo(m_points[kEnd]);
        if (m_last)
            path.LineTo(m_points[kEndHook]);
        LLineStyle style;
        style.cap = LLineStyle::kCapSquare;
        style.cap2 = LLineStyle::kCapSquare;
        style.dashCap = 0;
        style.lineJoin = LLineStyle::kJoinBevel;
        style.dashStyle = LLineStyle::kDashSolid;
        style.miterLimit = 10.0f;
        painter.DrawPath(colour, path, kMVTupletNodeLineWidth * u, &style);
    }
    if (ShowsNumber()) {
        painter.SetFont(MVTupletNodeFont(*m_score));
        painter.DrawText(colour, m_text,
                         LDrawTextFormat(kAlignmentXCenter, kAlignmentYCenter, kTextWrappingWrap, kTextTrimmingNone,
                                         false),
                         m_numberRect);
    }
}

MVPickable* MVTupletNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!m_tuplet || !m_score || !MVSceneVoiceHit(*this, m_tuplet->first))
        return nullptr;
    // The number is tried before the bracket test, so a tuplet shown without its bracket can still
    // be picked by its number.
    if (ShowsNumber() && MVBoxContains(MVTransformCorners(matrix, m_numberRect), x, y))
        return this;
    if (!MVTupletNodeBracketShown(*m_tuplet))
        return nullptr;
    LPointTemplate<float> t[kPointCount];
    for (int i = 0; i < kPointCount; ++i)
        t[i] = matrix.TransformPoint(m_points[i]);
    // The reach is one full line width to each side of the segment, scaled like the points: 0.02 *
    // 8 = 0.16 at a stave height of 8 and a matrix factor of 1.
    const float r = matrix.m[0] * kMVTupletNodeLineWidth * m_score->staveHeight;
    const LPointTemplate<float> at{x, y};
    // The gap does not hit; both hooks are tried on every piece.
    if (MVIsPointCloseToSegment(at, t[kStartHook], t[kStart], r) ||
        MVIsPointCloseToSegment(at, t[kStart], t[kGapStart], r) ||
        MVIsPointCloseToSegment(at, t[kGapEnd], t[kEnd], r) || MVIsPointCloseToSegment(at, t[kEnd], t[kEndHook], r))
        return this;
    return nullptr;
}

int MVTupletNode::GetBarIndex() const
{
    return MVPickableBarIndex(m_tuplet ? m_tuplet->GetCell() : nullptr);
}

float MVTupletNode::GetBarOffset() const
{
    return m_tuplet ? m_tuplet->GetBarPosition() : 0.0f;
}

MVCell* MVTupletNode::GetCell()
{
    if (!m_tuplet || !m_tuplet->first || !m_tuplet->last || !m_tuplet->first->voice || !m_tuplet->last->voice)
        return nullptr;
    MVCell* a = m_tuplet->first->voice->cell;
    return a == m_tuplet->last->voice->cell ? a : nullptr;
}

// --- The tuplet's scene update -----------------------------------------------

void MVTuplet::DetachFromScene()
{
    // The tuplet owns its links. The count is reset afterwards so that no deleted pointer stays in
    // the array.
    for (MVNodeLink* link : links)
        delete link;
    links.SetCount(0);
}

void MVTuplet::UpdateScene(MVSceneNode* root)
{
    // Points come in twos, the start and end of one system's piece, and links[j] belongs to points
    // 2j and 2j + 1. An odd last point is ignored.
    const uint64_t pairs = points.GetCount() / 2;
    if (bRelink || links.GetCount() < pairs) {
        DetachFromScene();
        links.SetArrayCapacity(pairs);
        for (uint64_t j = 0; j < pairs; ++j) {
            MVNodeLink* link = new (std::nothrow) MVNodeLink;
            if (!link || !links.Add(link)) {
                // The link is freed here because the array did not take it; deleting null is
                // harmless. Fewer links than pairs may result, so the loop below checks both
                // counts.
                delete link;
                break;
            }
        }
        bRelink = false;
    }
    if (!root || points.GetCount() < 2)
        return;
    for (uint64_t j = 0; j < pairs && j < links.GetCount(); ++j) {
        const MVTupletPoint& from = points[2 * j];
        const MVTupletPoint& to = points[2 * j + 1];
        const MVSystem* system = from.cell && from.cell->bar ? from.cell->bar->system : nullptr;
        const MVNodeLink::Item* systemItem = system ? system->link.Find(root) : nullptr;
        // With no node for the system, or an end point cut off from its system, the piece has no
        // place and its link is emptied.
        if (!systemItem || !to.cell || !to.cell->bar || !to.cell->bar->system) {
            links[j]->Clear();
            continue;
        }
        MVSceneNode* systemNode = systemItem->GetNode();
        MVNodeLink::Item* item = MVSceneEnsureIn(*links[j], root, systemNode, [this]() -> MVSceneNode* {
            return new (std::nothrow) MVTupletNode(this);
        });
        if (!item || !item->IsDirty())
            continue;
        MVTupletNode* node = static_cast<MVTupletNode*>(item->GetNode());
        const MVSystem* endSystem = to.cell->bar->system;
        const MVScore* score = endSystem->page ? endSystem->page->score : nullptr;
        // The vertical place comes from the end point's cell: its page's offset in the scene plus
        // the cell's own height on that page.
        const float pageY = score ? MVScenePageOffset(*score, endSystem->page).y : 0;
        // Update runs before the move and again after the layout, so it is called for the old
        // place as well as the new one.
        node->Update();
        node->SetPositionAbsolute(systemNode->GetPositionX(), pageY + to.cell->pageY);
        node->UpdateTuplet(from.x, to.x);
        node->Update();
        // Cleared last, once position and geometry are both current; until then the item counts as
        // needing layout.
        item->SetDirty(false);
    }
}
