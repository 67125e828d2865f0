/*
 * Places, lays out, draws and hit-tests volta brackets and simile marks. Each record's UpdateScene
 * makes sure its nodes exist under the right parent, then positions those whose item is dirty and
 * clears the flag. A bracket piece computes its points and text rectangle in UpdateData, and
 * drawing, bounds and hit test all read that stored result, scaled by the stave height. A simile
 * mark stores no geometry: its bounds and drawing look up the glyph and offset afresh, so both
 * must apply the same offset.
 */
#include "app/scene/MVVoltaNodes.h"

#include <algorithm>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVPainter.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVSceneUpdate.h"
#include "app/model/MVTextMeasure.h"
#include "library/graphics/LGraphicsPath.h"

namespace {

constexpr float kMVVoltaNodesDefaultUnit = 8.0f;
// Length of the hooks, stave heights.
constexpr float kMVVoltaNodesHook = 0.75f;
// Gap between the opening hook and the text.
constexpr float kMVVoltaNodesTextGap = 0.1f;
constexpr float kMVVoltaNodesLineWidth = 0.03f;
// Stave heights.
constexpr float kMVVoltaNodesTolerance = 0.03f;
// Base offset of a stave collapsed to its chords and lyrics.
constexpr float kMVVoltaNodesCollapsedOffset = -0.45f;
constexpr size_t kMVVoltaNodesTextSize = 260;

LBoundingBox2T<float> MVVoltaNodesScale(const LBoundingBox2T<float>& b, float k)
{
    return {b.left * k, b.top * k, b.right * k, b.bottom * k};
}

// The pass text the bracket shows; empty without passes.
void MVVoltaNodesText(const MVVoltaBracket& bracket, char (&text)[kMVVoltaNodesTextSize])
{
    // Starting empty and closing the last byte keeps the buffer a terminated string whatever the
    // conversion leaves in it.
    text[0] = '\0';
    MVConvertVoltaToRangeText(text, bracket.passes, true);
    text[kMVVoltaNodesTextSize - 1] = '\0';
}

// The score of a cell, through its bar, system and page.
const MVScore* MVVoltaNodesCellScore(const MVCell* cell)
{
    return cell ? MVGetScore(cell->bar) : nullptr;
}

} // namespace

// --- Volta bracket -------------------------------------------------------------

void MVVoltaBracketNode::AddPoint(float x, float y)
{
    // Four points are the most a piece needs: opening hook, start, end, closing hook. Further ones
    // are dropped so the array cannot overrun.
    if (m_pointCount < kMaxPoints)
        m_points[m_pointCount++] = {x, y};
}

void MVVoltaBracketNode::UpdateData()
{
    // A missing record or score returns before anything is reset, so the piece keeps its last
    // geometry.
    if (!m_start || !m_end || !m_bracket)
        return;
    const MVScore* score = MVGetScore(m_bracket->startBar);
    if (!score)
        return;
    m_scale = score->staveHeight;
    m_textRect = {};
    m_pointCount = 0;
    // Only the piece in the start bar's system gets the text and the opening hook; pieces on later
    // systems begin with the bare line.
    const bool first = m_bracket->startBar->system == m_start->system;

    float w = 0;
    float h = 0;
    if (first && m_bracket->passes != 0) {
        char text[kMVVoltaNodesTextSize];
        MVVoltaNodesText(*m_bracket, text);
        // Measured in the font it is drawn in: the bold text is wider than
        // the score's italic range-mark font, and a rectangle measured in
        // that one wraps the last passes of "1. 3.-5." out of sight.
        const MVStringSize size = MVMeasureStringFloat(text, m_bracket->font, true, true);
        w = size.width;
        h = size.height;
    }

    if (first)
        AddPoint(m_start->x, m_start->y + kMVVoltaNodesHook);
    AddPoint(m_start->x, m_start->y);
    AddPoint(m_end->x, m_end->y);
    // The closing hook needs a closed bracket that ends in this system. A closed bracket over two
    // systems has three points on each: hook, start, end on the first and start, end, hook on the
    // second. Within one system it has four.
    if (!m_bracket->bOpen && m_bracket->endBar && m_bracket->endBar->system == m_end->system)
        AddPoint(m_end->x, m_end->y + kMVVoltaNodesHook);

    // The text stands on the level of the hook's tip, just right of the hook. For a start at (2,
    // -3) and a text of 1.5 by 0.6, the rectangle runs from (2.1, -2.85) to (3.6, -2.25).
    if (w > 0 && h > 0) {
        const float left = m_start->x + kMVVoltaNodesTextGap;
        const float bottom = m_start->y + kMVVoltaNodesHook;
        m_textRect = {left, bottom - h, left + w, bottom};
    }
}

LBoundingBox2T<float> MVVoltaBracketNode::GetBoundingRect()
{
    // No text leaves the box to the line alone.
    bool any = !m_textRect.IsEmpty();
    LBoundingBox2T<float> box = m_textRect;
    for (uint64_t i = 0; i < m_pointCount; ++i) {
        const LPointTemplate<float>& p = m_points[i];
        // Without a text the first point seeds the box; growing from the zero rectangle would take
        // in the node's origin.
        if (!any) {
            box = {p.x, p.y, p.x, p.y};
            any = true;
            continue;
        }
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    if (!any)
        return {};
    // The margin gives a level line without hooks some height: 0.06 stave heights instead of an
    // empty box.
    box.left -= kMVVoltaNodesTolerance;
    box.top -= kMVVoltaNodesTolerance;
    box.right += kMVVoltaNodesTolerance;
    box.bottom += kMVVoltaNodesTolerance;
    return MVVoltaNodesScale(box, m_scale);
}

MVPickable* MVVoltaBracketNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // Points and text rectangle are in stave heights, so the matrix is scaled here just as in
    // EvDraw to hit what is drawn.
    LMatrix<float> m = matrix;
    m.Scale(m_scale, m_scale);
    if (!m_textRect.IsEmpty() && MVBoxContains(MVTransformCorners(m, m_textRect), x, y))
        return this;
    // The tolerance must be scaled by hand because the distance is compared after the points are
    // transformed: 0.03 * 8 = 0.24 at a stave height of 8 and a matrix factor of 1.
    const float tolerance = kMVVoltaNodesTolerance * m_scale * matrix.m[0];
    const LPointTemplate<float> q{x, y};
    // Joins each point to the one before it, hooks included; with fewer than two points there is
    // nothing to test.
    for (uint64_t i = 1; i < m_pointCount; ++i)
        if (MVIsPointCloseToSegment(q, m.TransformPoint(m_points[i - 1]), m.TransformPoint(m_points[i]), tolerance))
            return this;
    return nullptr;
}

void MVVoltaBracketNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_bracket)
        return;
    LMatrix<float> m = matrix;
    m.Scale(m_scale, m_scale);
    painter.TransformReset(m);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    if (m_textRect.GetWidth() > 0 && m_textRect.GetHeight() > 0) {
        char text[kMVVoltaNodesTextSize];
        // The text is made again from the current passes, while its rectangle dates from the last
        // UpdateData. A change of passes or font therefore needs a new layout to fit.
        MVVoltaNodesText(*m_bracket, text);
        painter.SetFont(m_bracket->font);
        painter.DrawText(colour, text,
                         LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true),
                         m_textRect);
    }
    if (m_pointCount >= 2) {
        LGraphicsPath line;
        line.AddLines(m_points, m_pointCount);
        // The width is in stave heights too, since the painter's matrix already carries the scale.
        painter.DrawPath(colour, line, kMVVoltaNodesLineWidth, nullptr);
    }
}

void MVVoltaBracket::UpdateScene(MVSceneNode* root)
{
    // Returning before the flag is read keeps a pending segment change for the next call that has
    // a root and both bars.
    if (!root || !startBar || !endBar)
        return;
    const uint64_t pairs = points.GetCount() / 2;
    // A node keeps the point pointers given to its constructor, so a changed list of segments is
    // detached before any pair is visited.
    if (bSegmentsChanged) {
        DetachFromScene();
        bSegmentsChanged = false;
    }
    // Points without their flag still get links, so that every pair has
    // a slot.
    while (links.GetCount() < pairs) {
        MVNodeLink* link = new (std::nothrow) MVNodeLink;
        if (!link || !links.Add(link)) {
            delete link;
            break;
        }
    }
    for (uint64_t i = 0; i < pairs && i < links.GetCount(); ++i) {
        MVVoltaPoint* start = points[2 * i];
        MVVoltaPoint* end = points[2 * i + 1];
        MVNodeLink* link = links[i];
        // A pair cut across two systems has no piece to draw.
        if (!link || !start || !end || !start->system || start->system != end->system)
            continue;
        const MVNodeLink::Item* system = start->system->link.Find(root);
        MVSceneNode* systemNode = system ? system->GetNode() : nullptr;
        MVNodeLink::Item* item = MVSceneEnsureIn(
            *link, root, systemNode ? systemNode : root,
            [this, start, end]() -> MVSceneNode* { return new (std::nothrow) MVVoltaBracketNode(this, start, end); },
            true);
        if (!item || !item->IsDirty())
            continue;
        MVVoltaBracketNode* node = static_cast<MVVoltaBracketNode*>(item->GetNode());
        node->Update();
        // If the system has no node under this root, the piece hangs from the root itself and its
        // position is left alone.
        if (systemNode)
            node->SetPositionAbsolute(systemNode->GetPositionX(), systemNode->GetPositionY());
        node->UpdateData();
        node->Update();
        item->SetDirty(false);
    }
}

// --- Simile --------------------------------------------------------------------

uint32_t MVSimileGlyph(uint32_t type)
{
    if (type == MVSimileRepeatOneBar)
        return MVPathManager::FindGlyph("simile_repeat1bar.txt");
    if (type == MVSimileRepeatTwoBars)
        return MVPathManager::FindGlyph("simile_repeat2bar.txt");
    // The empty path has nothing to fill, and the mark's hit test turns away its empty bounds.
    return MVPathManager::kEmptyPath;
}

float MVSimileMarkNode::GetOffsetY() const
{
    if (!m_cell || !m_simile || !m_cell->stave)
        return 0;
    const MVStave& stave = *m_cell->stave;
    // A tablature stave is moved by half of what it exceeds one stave height, which keeps the mark
    // in its middle. Six lines at a distance of 1 are 5 * 0.25 = 1.25 high, so the base is 0.125.
    // Other staves that are not collapsed use 0.
    float base = 0;
    if (stave.bCollapsed)
        base = kMVVoltaNodesCollapsedOffset;
    else if (stave.staffType == MVStaffTypeTablature && stave.lineCount > 1)
        base = (static_cast<float>(stave.lineCount - 1) * stave.lineDistance * 0.25f - 1) / 2;
    return base + m_simile->value;
}

LBoundingBox2T<float> MVSimileMarkNode::GetBoundingRect()
{
    if (!m_simile)
        return {};
    const MVScore* score = MVVoltaNodesCellScore(m_cell);
    const float s = score ? score->staveHeight : kMVVoltaNodesDefaultUnit;
    // Moved as EvDraw moves the glyph: by the stave's base and the mark's
    // own offset, so that the mark is hit where it is drawn.
    LBoundingBox2T<float> box = MVPathManager::GetInstance().GetPath(MVSimileGlyph(m_simile->type)).bounds;
    const float offset = GetOffsetY();
    box.top += offset;
    box.bottom += offset;
    return MVVoltaNodesScale(box, s);
}

MVPickable* MVSimileMarkNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // A type without a glyph draws nothing and is no target at its origin.
    const LBoundingBox2T<float> box = GetBoundingRect();
    if (box.IsEmpty())
        return nullptr;
    return MVBoxContains(MVTransformCorners(matrix, box), x, y) ? this : nullptr;
}

void MVSimileMarkNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_simile || !m_cell || !m_cell->stave)
        return;
    const MVStave& stave = *m_cell->stave;
    if (stave.bCollapsed || !stave.part || !stave.part->visible)
        return;
    const MVScore* score = MVVoltaNodesCellScore(m_cell);
    const float s = score ? score->staveHeight : kMVVoltaNodesDefaultUnit;
    LMatrix<float> m = matrix;
    // The translation comes before the scaling, so the offset is first turned from stave heights
    // into page units. In the other order it would be scaled twice.
    m.Translate(0, GetOffsetY() * s);
    m.Scale(s, s);
    painter.TransformReset(m);
    painter.FillPath(MVOpaqueColour(GetColor()), MVPathManager::GetInstance().GetPath(MVSimileGlyph(m_simile->type)));
}

void MVSimile::UpdateScene(MVSceneNode* root)
{
    if (!root)
        return;
    MVBar* bar = cell ? cell->bar : nullptr;
    const MVScore* score = MVGetScore(bar);
    const uint32_t kind = type;
    // The type's value also serves as the number of bars the sign needs from its own bar on: a
    // value of 2 at index 7 needs 9 bars, so a score of 8 drops the mark. The sum is taken in 64
    // bits so that it cannot wrap. A mark that fails any test here loses its node.
    if ((kind != MVSimileRepeatOneBar && kind != MVSimileRepeatTwoBars) || !score || !cell->stave ||
        bar->index == kMVIndexNone || static_cast<uint64_t>(score->barCount) < static_cast<uint64_t>(bar->index) + kind ||
        !MVSceneStaveShown(cell->stave)) {
        link.Clear();
        return;
    }
    // The cell's node is made first in the walk; without it the place is
    // unknown.
    const MVNodeLink::Item* cellItem = cell->link.Find(root);
    MVSceneNode* cellNode = cellItem ? cellItem->GetNode() : nullptr;
    if (!cellNode)
        return;
    MVCell* owner = cell;
    MVNodeLink::Item* item = MVSceneEnsure(
        link, root, cellNode,
        [this, owner]() -> MVSceneNode* { return new (std::nothrow) MVSimileMarkNode(this, owner); }, true);
    if (!item || !item->IsDirty())
        return;
    MVSceneNode* node = item->GetNode();
    const float headers = bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;
    const float body = bar->bodyWidth + bar->extraWidth;
    // The sign for one bar is centred in the body after the headers; the one for two bars sits at
    // the bar's end, between the two. With headers of 1.5 and a body of 6, x is 4.5 or 7.5.
    const float x = kind == MVSimileRepeatOneBar ? headers + body / 2 : headers + body;
    node->Update();
    // The place is relative to the cell's node and its height stays 0, because drawing and bounds
    // add GetOffsetY themselves; adding it here would count it twice.
    cellNode->SetChildLocalPosition(node, x * score->staveHeight, 0);
    node->Update();
    item->SetDirty(false);
}
