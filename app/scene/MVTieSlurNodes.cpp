// Tie and slur-curve nodes, and the scene updates of ties and slurs.

#include "app/scene/MVTieSlurNodes.h"

#include <cmath>
#include <new>

#include "app/layout/MVSlurCurve.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneUpdate.h"
#include "mac/drawing/LGuiPen.h"

namespace {

// Lens half-thickness and outline width, and the hit tolerance, in stave
// heights; a node that reaches no score takes a stave height of 8.
constexpr float kMVTieSlurThickness = 0.02f;
constexpr float kMVTieSlurHitTolerance = 0.03f;
// In device pixels, unlike the stave-height constants beside it, because it is compared after the
// matrix has been applied.
constexpr float kMVTieSlurMinimumHitPixels = 3.0f;
constexpr float kMVTieSlurNoScoreHeight = 8.0f;

float MVTieSlurNodeUnit(const MVBaseNote* note)
{
    const MVScore* score = MVGetScore(note);
    return score ? score->staveHeight : kMVTieSlurNoScoreHeight;
}

// Null at each missing link of the chain. The tie node's methods treat that as nothing to lay out,
// hit or draw.
const MVBaseNote* MVTieNodeNote(const MVTie* tie)
{
    return tie && tie->from ? tie->from->note : nullptr;
}

// The extent of the four points, 0.5c wider and 1.5c taller each way.
LBoundingBox2T<float> MVTieSlurNodeBounds(const LPointTemplate<float>* p, float c)
{
    // A Bezier curve stays inside the hull of its control points, so their extent is enough and
    // the curve need not be sampled. The padding covers what is painted around it: half the
    // outline sideways, and the lens offset c plus half the outline vertically. With a stave
    // height of 8, c is 0.16 and the box grows by 0.08 and 0.24.
    LBoundingBox2T<float> box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < 4; ++i) {
        box.left = std::fmin(box.left, p[i].x);
        box.right = std::fmax(box.right, p[i].x);
        box.top = std::fmin(box.top, p[i].y);
        box.bottom = std::fmax(box.bottom, p[i].y);
    }
    return {box.left - 0.5f * c, box.top - 1.5f * c, box.right + 0.5f * c, box.bottom + 1.5f * c};
}

// Out along start, c1 + n, c2 + n, end and back along end, c2 - n, c1 - n.
LGraphicsPath MVTieSlurNodeLens(const LPointTemplate<float>* p, float nx, float ny)
{
    // Only the inner control points are shifted, so both curves share their ends and the lens
    // tapers to nothing there. At the middle the two controls together weigh 3/4, so each side
    // lies 0.75n from the centre curve and the lens is 1.5n thick.
    LGraphicsPath path;
    path.AddBezier(p[0], {p[1].x + nx, p[1].y + ny}, {p[2].x + nx, p[2].y + ny}, p[3]);
    path.AddBezier(p[3], {p[2].x - nx, p[2].y - ny}, {p[1].x - nx, p[1].y - ny}, p[0]);
    return path;
}

void MVTieSlurNodeDrawLens(MVPainter& painter, const LGuiColor& c, const LGraphicsPath& path, float width)
{
    const LGuiColorAlpha colour{c.red, c.green, c.blue, 255};
    painter.FillPath(colour, path);
    // The outline gives the tips a visible width, since the filled lens has none there; the round
    // caps and joins keep them from ending in spikes.
    LLineStyle style;
    style.cap = LLineStyle::kCapRound;
    style.cap2 = LLineStyle::kCapRound;
    style.dashCap = 1;
    style.lineJoin = LLineStyle::kJoinRound;
    style.dashStyle = LLineStyle::kDashSolid;
    style.miterLimit = 10.0f;
    style.dashOffset = 0;
    painter.DrawPath(colour, path, width, &style);
}

// The point within tolerance (scaled by the matrix) of the flattened curve.
bool MVTieSlurNodeHit(const LPointTemplate<float>* p, const LBoundingBox2T<float>& rect, float unit, float x,
                      float y, const LMatrix<float>& matrix)
{
    // The tolerance follows the zoom, but never falls below a few device
    // pixels: zoomed out it would be a fraction of a pixel, and no click
    // would ever land on the curve.
    const float r = std::fmax(kMVTieSlurHitTolerance * unit * matrix.m[0], kMVTieSlurMinimumHitPixels);
    // A cheap rejection before the curve is flattened. The box grows by r after the transform,
    // since r is already in device pixels. For example, a unit of 8 at scale 10 gives 2.4, so the
    // minimum of 3 applies; at scale 20 it gives 4.8.
    LBoundingBox2T<float> box = MVTransformCorners(matrix, rect);
    box.left -= r;
    box.top -= r;
    box.right += r;
    box.bottom += r;
    if (!MVBoxContains(box, x, y))
        return false;
    LArray<LPointTemplate<float>> points;
    uint64_t count = 0;
    uint64_t capacity = 0;
    // The control points are transformed first, so that the distances below are in the same space
    // as x, y and r. A failed flattening counts as a miss.
    if (!MVPolyCurve(matrix.TransformPoint(p[0]), matrix.TransformPoint(p[1]), matrix.TransformPoint(p[2]),
                     matrix.TransformPoint(p[3]), 50, points, count, capacity, 8) ||
        count < 2)
        return false;
    const LPointTemplate<float> at{x, y};
    // Tests the centre curve, not the filled lens. Squared distances are compared, which saves a
    // root per segment.
    for (uint64_t i = 0; i + 1 < count; ++i) {
        const LPointTemplate<float> q = MVClosestPointOnSegment(at, points[i], points[i + 1]);
        const float dx = q.x - x;
        const float dy = q.y - y;
        if (dx * dx + dy * dy <= r * r)
            return true;
    }
    return false;
}

} // namespace

// --- Tie node ---------------------------------------------------------------------

void MVTieNode::UpdateCurve(float width, float height, MVOrientation orientation)
{
    // Without a note the earlier points and bounds stay as they were.
    const MVBaseNote* note = MVTieNodeNote(m_tie);
    if (!note)
        return;
    const float c = kMVTieSlurThickness * MVTieSlurNodeUnit(note);
    // y grows downwards, so a positive h bows the curve below its ends. The curve reaches only 3/4
    // of h: width 20 and height 4 bowing down give (0,0), (5,4), (15,4), (20,0), with the lowest
    // point at y = 3.
    const float h = orientation == MVOrientationDown ? height : -height;
    m_points[0] = {0, 0};
    m_points[1] = {0.25f * width, h};
    m_points[2] = {0.75f * width, h};
    m_points[3] = {width, 0};
    m_rect = MVTieSlurNodeBounds(m_points, c);
}

LGraphicsPath MVTieNode::GetLens() const
{
    const MVBaseNote* note = MVTieNodeNote(m_tie);
    if (!note)
        return LGraphicsPath();
    // The offsets of a tie are vertical: thickest in the middle.
    return MVTieSlurNodeLens(m_points, 0, kMVTieSlurThickness * MVTieSlurNodeUnit(note));
}

MVPickable* MVTieNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const MVBaseNote* note = MVTieNodeNote(m_tie);
    if (!note || !MVSceneVoiceHit(*this, note))
        return nullptr;
    return MVTieSlurNodeHit(m_points, m_rect, MVTieSlurNodeUnit(note), x, y, matrix) ? this : nullptr;
}

void MVTieNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    const MVBaseNote* note = MVTieNodeNote(m_tie);
    if (!note || !MVSceneVoiceDrawn(*this, note))
        return;
    const LGuiColor c = GetColor();
    painter.TransformReset(matrix);
    MVTieSlurNodeDrawLens(painter, c, GetLens(), kMVTieSlurThickness * MVTieSlurNodeUnit(note));
}

// --- Slur-curve node --------------------------------------------------------------------

void MVSlurCurveNode::UpdateCurve()
{
    // The product is taken in 64 bits so that a large piece index cannot wrap past the check.
    // Piece 1 needs points 2 and 3, hence at least four. When the points are gone, the last curve
    // is kept.
    if (!m_slur || 2ull * m_piece + 1 >= m_slur->curves.GetCount())
        return;
    const MVSlurPoint* a = m_slur->curves[2 * m_piece];
    const MVSlurPoint* b = m_slur->curves[2 * m_piece + 1];
    if (!a || !b)
        return;
    const float s = MVTieSlurNodeUnit(m_slur->start);
    MVComputeSlurPieceCurve(*a, *b, s, m_points);
    m_rect = MVTieSlurNodeBounds(m_points, kMVTieSlurThickness * s);
}

LGraphicsPath MVSlurCurveNode::GetLens() const
{
    const float a = kMVTieSlurThickness * MVTieSlurNodeUnit(m_slur ? m_slur->start : nullptr);
    // Across the chord: a times its unit normal, zero for a zero chord.
    const float dx = m_points[3].x - m_points[0].x;
    const float dy = m_points[3].y - m_points[0].y;
    const float len = std::sqrt(dx * dx + dy * dy);
    float nx = a * dy;
    float ny = -a * dx;
    // A zero chord has no direction; dividing would put NaN into the path. Otherwise a chord of
    // (3, 4) with a = 0.16 gives the offset (0.128, -0.096), which has length a.
    if (len > 0) {
        nx /= len;
        ny /= len;
    }
    return MVTieSlurNodeLens(m_points, nx, ny);
}

MVPickable* MVSlurCurveNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!m_slur || !m_slur->start)
        return nullptr;
    return MVTieSlurNodeHit(m_points, m_rect, MVTieSlurNodeUnit(m_slur->start), x, y, matrix) ? this : nullptr;
}

void MVSlurCurveNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_slur || !m_slur->start || !MVSceneVoiceDrawn(*this, m_slur->start))
        return;
    const LGuiColor c = GetColor();
    painter.TransformReset(matrix);
    MVTieSlurNodeDrawLens(painter, c, GetLens(), kMVTieSlurThickness * MVTieSlurNodeUnit(m_slur->start));
}

int MVTieNode::GetBarIndex() const
{
    const MVBaseNote* note = m_tie && m_tie->from ? m_tie->from->note : nullptr;
    return MVPickableBarIndex(note ? note->GetCell() : nullptr);
}

float MVTieNode::GetBarOffset() const
{
    const MVBaseNote* note = m_tie && m_tie->from ? m_tie->from->note : nullptr;
    return note ? note->GetBarPosition() : 0.0f;
}

int MVSlurCurveNode::GetBarIndex() const
{
    const MVBaseNote* note = m_slur ? m_slur->start : nullptr;
    return MVPickableBarIndex(note ? note->GetCell() : nullptr);
}

float MVSlurCurveNode::GetBarOffset() const
{
    const MVBaseNote* note = m_slur ? m_slur->start : nullptr;
    return note ? note->GetBarPosition() : 0.0f;
}

MVCell* MVSlurCurveNode::GetCell()
{
    if (!m_slur || !m_slur->start || !m_slur->end)
        return nullptr;
    MVVoice* a = m_slur->start->GetVoice();
    MVVoice* b = m_slur->end->GetVoice();
    // Compares cells, not voices: two voices of one cell still give that cell, while a slur that
    // crosses into another bar or stave gives null.
    return a && b && a->cell == b->cell ? a->cell : nullptr;
}

// --- Scene updates -------------------------------------------------------------------

void MVTie::UpdateScene(MVSceneNode* root)
{
    // A tie owns up to two nodes per scene root: links[0] holds the piece at the first note,
    // links[1] the continuation in a later system. Without a note both go.
    MVBaseNote* note = from ? from->note : nullptr;
    if (!note) {
        DetachFromScene();
        return;
    }
    MVCell* cell = note->GetCell();
    MVBar* bar = cell ? cell->bar : nullptr;
    MVSystem* system = bar ? bar->system : nullptr;
    MVScore* score = system ? system->score : nullptr;
    // While the tie's surroundings are incomplete, existing nodes are left untouched rather than
    // removed.
    if (!root || !score || !cell->stave)
        return;
    // Layout values are in stave heights; u turns them into scene units, while pageX and pageY are
    // added unscaled.
    const float u = score->staveHeight;
    const LPointTemplate<float> offset = MVScenePageOffset(*score, system->page);
    // A note's bar position counts from the end of the bar's headers, so their widths are added to
    // get from the cell's left edge to the note.
    const float headers = bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;
    // Kept in stave heights and used for both pieces, so a vertical offset moves them together.
    const float pitchY = MVPitchStaveHeightFromPosition(from) + yOffset;
    MVNodeLink::Item* item =
        MVSceneEnsure(links[0], root, MVSceneContainer(cell->link, root),
                      [this]() -> MVSceneNode* { return new (std::nothrow) MVTieNode(this); });
    // Only a dirty item is laid out again, so a change to the tie has to mark it dirty to show.
    // The item is null when no node could be made.
    if (item && item->IsDirty()) {
        // The cast relies on the factory above, which makes nothing but MVTieNode for this link.
        MVTieNode* node = static_cast<MVTieNode*>(item->GetNode());
        node->Update();
        float x = offset.x + cell->pageX + (headers + note->GetBarPosition()) * u;
        // A head on the other side of the stem.
        if (from->flipped) {
            // Numbered staves and downward stems shift the start to the left, others to the right.
            // With a stave height of 8 the shift is 2.44.
            const bool left =
                cell->stave->staffType == MVStaffTypeNumbered || note->GetStemOrientation() == MVOrientationDown;
            x += (left ? -0.305f : 0.305f) * u;
        }
        x += xOffset * u;
        node->SetPositionAbsolute(x, offset.y + cell->pageY + pitchY * u);
        node->UpdateCurve(length * u, height * u, orientation);
        node->Update();
        item->SetDirty(false);
    }

    // The continuation in the next system.
    MVBar* secondBar = secondCell ? secondCell->bar : nullptr;
    MVSystem* secondSystem = secondBar ? secondBar->system : nullptr;
    // A tie that no longer reaches another system loses its second piece here.
    if (!secondSystem || !secondCell->stave) {
        links[1].Clear();
        return;
    }
    // An item placed directly under the root is dropped, so that the call below can put it into
    // the container the cell offers now.
    if (MVNodeLink::Item* old = links[1].Find(root))
        if (old->GetContainer() == root)
            links[1].Clear();
    // The continuation starts at the first bar of its system, on the same stave, even when the
    // tied note lies in a later bar.
    MVBar* firstBar = score->GetBar(secondSystem->firstBar);
    MVCell* first = firstBar ? firstBar->GetCell(secondCell->stave->index) : nullptr;
    if (!first)
        return;
    MVNodeLink::Item* second =
        MVSceneEnsure(links[1], root, MVSceneContainer(secondCell->link, root),
                      [this]() -> MVSceneNode* { return new (std::nothrow) MVTieNode(this); });
    if (!second || !second->IsDirty())
        return;
    MVTieNode* node = static_cast<MVTieNode*>(second->GetNode());
    node->Update();
    const LPointTemplate<float> secondOffsetPage = MVScenePageOffset(*score, secondSystem->page);
    const float firstHeaders = firstBar->clefWidth + firstBar->keyWidth + firstBar->timeWidth + firstBar->repeatMargin;
    // Level with the first piece, on the stave of the next system.
    node->SetPositionAbsolute(secondOffsetPage.x + first->pageX + (secondOffset + firstHeaders) * u,
                              secondOffsetPage.y + first->pageY + pitchY * u);
    // The node already starts after the first bar's headers, so they are taken off the width and
    // cancel out at the right end. With headers 2, secondOffset 0.5, secondLength 5 and systemX 0,
    // the piece starts at 2.5, is 3 wide and ends at 5.5.
    node->UpdateCurve((secondLength + secondBar->systemX - firstHeaders) * u, secondHeight * u, orientation);
    node->Update();
    second->SetDirty(false);
}

void MVSlur::UpdateScene(MVSceneNode* root)
{
    if (!root)
        return;
    if (!IsAttached()) {
        DetachFromScene();
        return;
    }
    // Two points make one piece; an odd last point is ignored, so five points give two pieces.
    const uint64_t pairs = curves.GetCount() / 2;
    // Drops the nodes once, and the loops below build them anew.
    if (bRelink) {
        DetachFromScene();
        bRelink = false;
    }
    // The list only grows. If memory runs out, the unstored link is freed and the loops below work
    // with the links there are.
    while (links.GetCount() < pairs) {
        MVNodeLink* link = new (std::nothrow) MVNodeLink;
        if (!link || !links.Add(link)) {
            delete link;
            break;
        }
    }
    // Surplus links are emptied but kept, ready for when the slur spans more systems again.
    for (uint64_t i = pairs; i < links.GetCount(); ++i)
        if (links[i])
            links[i]->Clear();
    for (uint64_t i = 0; i < pairs && i < links.GetCount(); ++i) {
        const MVSlurPoint* start = curves[2 * i];
        MVNodeLink* link = links[i];
        // A piece without a placed start point loses its node, but the remaining pieces are still
        // updated.
        if (!link || !start || !start->system) {
            if (link)
                link->Clear();
            continue;
        }
        const MVNodeLink::Item* systemItem = start->system->link.Find(root);
        MVSceneNode* systemNode = systemItem ? systemItem->GetNode() : nullptr;
        // Captured by value, because the node stores the index and looks its points up again at
        // each UpdateCurve.
        const uint32_t piece = static_cast<uint32_t>(i);
        MVNodeLink::Item* item = MVSceneEnsureIn(
            *link, root, systemNode ? systemNode : root,
            [this, piece]() -> MVSceneNode* { return new (std::nothrow) MVSlurCurveNode(this, piece); }, true);
        if (!item || !item->IsDirty())
            continue;
        MVSlurCurveNode* node = static_cast<MVSlurCurveNode*>(item->GetNode());
        node->Update();
        // The node takes the system node's origin, so the piece's curve is laid out relative to
        // its system. Without a system node it hangs under the root and its position is not set
        // here.
        if (systemNode)
            node->SetPositionAbsolute(systemNode->GetPositionX(), systemNode->GetPositionY());
        node->UpdateCurve();
        node->Update();
        item->SetDirty(false);
    }
}
