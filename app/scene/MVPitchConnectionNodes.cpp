// Glissando, shift-slide and string-articulation nodes, and the scene
// updates of the three connections.

#include "app/scene/MVPitchConnectionNodes.h"

#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVSceneUpdate.h"
#include "app/model/MVTextMeasure.h"
#include "app/layout/MVSlurCurve.h"
#include "mac/drawing/LGuiPen.h"

namespace {

// Builds, draws and hit-tests the nodes that show a pitch connection, one node per pair of layout
// points. A connection's UpdateScene runs the shared update template, which makes missing nodes
// under their system's node and has dirty ones recompute their cached geometry. Drawing and hit
// tests then work from that cache, so a node needs its refresh before either gives a useful
// result. Layout points, fonts and label sizes are in stave heights, and multiplying by
// MVPitchNodesUnit turns them into scene units.
constexpr float kMVPitchNodesNoScoreHeight = 8.0f;
constexpr float kMVPitchNodesLine = 0.02f;
constexpr float kMVPitchNodesHalfWave = 0.125f;
constexpr float kMVPitchNodesLabelSize = 0.25f;
constexpr float kMVPitchNodesSymbolSize = 0.35f;
// A damaged length must not draw waves for ages.
constexpr uint32_t kMVPitchNodesMaxWaves = 4096;

// Scene units per stave height for the score the pitch belongs to. Without a pitch or a score it
// falls back to 8, so callers may pass null and still get a non-zero scale.
float MVPitchNodesUnit(const MVPitch* pitch)
{
    const MVScore* score = pitch ? MVGetScore(pitch->note) : nullptr;
    return score ? score->staveHeight : kMVPitchNodesNoScoreHeight;
}

// The size is in stave heights, so text in this font has to be drawn under a frame already scaled
// by MVPitchNodesUnit; the measured widths and heights are in stave heights too.
LFontAttributes MVPitchNodesFont(float size, int32_t style)
{
    return LFontAttributes(MVGetDefaultFontName(), size, LFontAttributes::kUnitContext, style, 1.0f);
}

LBoundingBox2T<float> MVPitchNodesScaled(const LBoundingBox2T<float>& box, float s)
{
    return {box.left * s, box.top * s, box.right * s, box.bottom * s};
}

// The box turned by angle about the origin, then moved by at.
LBoundingBox2T<float> MVPitchNodesTurned(LBoundingBox2T<float> box, float angle, const LPointTemplate<float>& at)
{
    // The translation is added to the matrix after the turn, so the box turns about its own origin
    // and at is not turned with it. The result is upright again and therefore usually larger than
    // the turned box.
    LMatrix<float> turn;
    turn.Rotate(angle);
    turn.m[12] += at.x;
    turn.m[13] += at.y;
    MVFullTransformBounds(turn, box);
    return box;
}

// Scale s, turn by angle, move to at (scene units), then the matrix.
LMatrix<float> MVPitchNodesFrame(const LMatrix<float>& matrix, float s, float angle, const LPointTemplate<float>& at)
{
    // The order matters: adding at to m[12] and m[13] after scaling and turning leaves it unscaled
    // and unturned, which is why callers pass it in scene units. What is drawn under this frame is
    // measured in stave heights from at, with x running along the line.
    LMatrix<float> t;
    t.Scale(s, s);
    t.Rotate(angle);
    t.m[12] += at.x;
    t.m[13] += at.y;
    t.Multiply(matrix);
    return t;
}

// The lengths of the matrix's first two rows, as the hit tolerances scale.
float MVPitchNodesMatrixScale(const LMatrix<float>& m)
{
    // Both rows go under one root, so a plain zoom of 2 gives sqrt(4 + 4), about 2.83, and not 2.
    // Hit radii multiplied by this are wider than the drawn size by that same factor.
    const float a = m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2];
    const float b = m.m[4] * m.m[4] + m.m[5] * m.m[5] + m.m[6] * m.m[6];
    return std::sqrt(a + b);
}

LPointTemplate<float> MVPitchNodesTurnPoint(float x, float y, float angle, const LPointTemplate<float>& at)
{
    // The same turn as in MVPitchNodesFrame but without its scale, so x, y and at must share one
    // unit. With an angle from atan2(dy, dx), the point (length, 0) lands at (dx, dy) from at.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {x * c - y * s + at.x, x * s + y * c + at.y};
}

// The cell both notes of a connection lie in; null otherwise.
MVCell* MVPitchNodesCommonCell(const MVPitch* a, const MVPitch* b)
{
    // A connection that runs from one cell into another belongs to neither, so the nodes' GetCell
    // gives null for it.
    MVCell* ca = a && a->note ? a->note->GetCell() : nullptr;
    MVCell* cb = b && b->note ? b->note->GetCell() : nullptr;
    return ca && ca == cb ? ca : nullptr;
}

// The end is in the score: a note out of it shows no connection.
bool MVPitchNodesEndPresent(const MVPitch* end)
{
    const MVBaseNote* note = end ? end->note : nullptr;
    // GetCell is only asked of a note that has a voice, and the chain must then reach a system
    // through the bar. A break anywhere counts as not present.
    const MVCell* cell = note && note->GetVoice() ? note->GetCell() : nullptr;
    return cell && cell->bar && cell->bar->system;
}

// The scene update shared by the three kinds: one node per piece on the
// system node of the piece's start.
template <class C, class Make, class Refresh>
void MVPitchNodesUpdate(C& c, MVSceneNode* root, Make make, Refresh refresh)
{
    if (!root)
        return;
    // Without both ends every piece goes, not just the one at the missing end. The start needs
    // only a note here, because the system of each piece's start point is checked further down.
    if (!c.start || !c.end || !c.start->note || !MVPitchNodesEndPresent(c.end)) {
        c.ClearLinks();
        return;
    }
    // Points come in pairs, start then end: piece i owns points 2i and 2i + 1. Six points make
    // three pieces, and an odd last point is ignored.
    const uint64_t pieces = c.points.GetCount() / 2;
    // Existing nodes may stand for pieces of the former split, so all links are cleared before any
    // is reused. Resetting the flag makes this happen once per change.
    if (c.bSegmentsChanged) {
        c.ClearLinks();
        c.bSegmentsChanged = false;
    }
    // When an allocation or the Add fails, the links made so far stay and the loops below stop at
    // the shorter of the two counts. The delete covers a link the array did not take; on null it
    // does nothing.
    while (c.links.GetCount() < pieces) {
        MVNodeLink* link = new (std::nothrow) MVNodeLink;
        if (!link || !c.links.Add(link)) {
            delete link;
            break;
        }
    }
    // Surplus links are emptied but stay in the array for later use. Going from three pieces to
    // one clears links 1 and 2, and a later return to three fills them again.
    for (uint64_t i = pieces; i < c.links.GetCount(); ++i)
        if (c.links[i])
            c.links[i]->Clear();
    for (uint64_t i = 0; i < pieces && i < c.links.GetCount(); ++i) {
        const auto* start = c.points[2 * i];
        MVNodeLink* link = c.links[i];
        if (!link)
            continue;
        // A piece whose start has no system has nowhere to hang, so its node is dropped while the
        // other pieces carry on.
        if (!start || !start->system) {
            link->Clear();
            continue;
        }
        const MVNodeLink::Item* systemItem = start->system->link.Find(root);
        MVSceneNode* systemNode = systemItem ? systemItem->GetNode() : nullptr;
        const uint32_t piece = static_cast<uint32_t>(i);
        // The maker is handed over as a callback with the piece index, and the new node goes under
        // the system's node, or directly under the root when the system has no node there.
        MVNodeLink::Item* item = MVSceneEnsureIn(
            *link, root, systemNode ? systemNode : root, [&]() -> MVSceneNode* { return make(piece); }, true);
        // Clean nodes are left alone, so whatever changes a connection's geometry or label must
        // mark the item dirty or the old cache stays on screen.
        if (!item || !item->IsDirty())
            continue;
        MVSceneNode* node = item->GetNode();
        node->Update();
        // Piece geometry is relative to the system, so the node has to stand exactly where the
        // system node stands. Under the bare root it keeps its own position.
        if (systemNode)
            node->SetPositionAbsolute(systemNode->GetPositionX(), systemNode->GetPositionY());
        refresh(*node);
        node->Update();
        // Cleared last, once position and geometry are both up to date.
        item->SetDirty(false);
    }
}

} // namespace

// --- Glissando -------------------------------------------------------------------------------

float MVGlissandoNode::GetLineThickness() const
{
    // The wavy line is as thick as its glyph's box is high, but never thinner than the straight
    // line. Bounds, label placement and hit radius all build on this value, so they make room for
    // the wave.
    if (!m_glissando || m_glissando->type != MVGlissandoWavy)
        return kMVPitchNodesLine;
    const MVPathManager::Path& wave =
        MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph("glissando_wave.txt"));
    const float h = wave.bounds.bottom - wave.bounds.top;
    return h > kMVPitchNodesLine ? h : kMVPitchNodesLine;
}

const char* MVGlissandoNode::GetLabel() const
{
    return m_glissando && m_glissando->type == MVPortamento ? "port." : "gliss.";
}

void MVGlissandoNode::UpdateNodeInfo()
{
    // Dropped first, so that a return on missing points leaves the node neither drawn nor hit. The
    // index test is done in 64 bits and cannot wrap: piece 1 needs points 2 and 3, so at least
    // four.
    m_valid = false;
    if (!m_glissando || 2ull * m_piece + 1 >= m_glissando->points.GetCount())
        return;
    const MVSystemPoint* a = m_glissando->points[2 * m_piece];
    const MVSystemPoint* b = m_glissando->points[2 * m_piece + 1];
    if (!a || !b)
        return;
    m_start = {a->x + a->offset.x, a->y + a->offset.y};
    m_end = {b->x + b->offset.x, b->y + b->offset.y};
    m_valid = true;
    const float dx = m_end.x - m_start.x;
    const float dy = m_end.y - m_start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    m_angle = std::atan2(dy, dx);
    const MVStringSize label =
        MVMeasureStringFloat(GetLabel(), MVPitchNodesFont(kMVPitchNodesLabelSize, LFontAttributes::kItalic), false,
                             false);
    m_labelWidth = label.width;
    m_labelHeight = label.height;
    // Both lengths are in stave heights. The label needs strictly more line than its own width,
    // otherwise it is left out of the drawing and the box.
    m_showLabel = length > m_labelWidth;
    const float t = GetLineThickness();
    // The box lies along the x axis, centred on the line's middle, and grows towards negative y,
    // which is up, for the label. With length 4, thickness 0.02 and a label 0.3 high it spans -2
    // to 2 and -0.31 to 0.01.
    const LBoundingBox2T<float> box{-length / 2, -t / 2 - (m_showLabel ? m_labelHeight : 0), length / 2, t / 2};
    const LPointTemplate<float> mid{(m_start.x + m_end.x) / 2, (m_start.y + m_end.y) / 2};
    // Turning and moving happen in stave heights and the scaling comes last, so m_bounds is in
    // scene units, unlike m_start and m_end.
    m_bounds = MVPitchNodesScaled(MVPitchNodesTurned(box, m_angle, mid), MVPitchNodesUnit(m_glissando->start));
}

void MVGlissandoNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_glissando || !m_valid || !m_glissando->start || !m_glissando->start->note ||
        !MVSceneVoiceDrawn(*this, m_glissando->start->note))
        return;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    const float s = MVPitchNodesUnit(m_glissando->start);
    const LPointTemplate<float> a{m_start.x * s, m_start.y * s};
    const LPointTemplate<float> b{m_end.x * s, m_end.y * s};
    const LPointTemplate<float> mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const LMatrix<float> turned = MVPitchNodesFrame(matrix, s, m_angle, mid);
    const float t = GetLineThickness();
    if (m_glissando->type == MVGlissandoWavy) {
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float eighths = std::floor(std::sqrt(dx * dx + dy * dy) / s * 8);
        uint32_t n = eighths > 0 ? (eighths < kMVPitchNodesMaxWaves ? static_cast<uint32_t>(eighths) : kMVPitchNodesMaxWaves) / 2 : 0;
        // A line shorter than a quarter stave height still gets one wave, so it never vanishes.
        if (n < 1)
            n = 1;
        const LGraphicsPath& wave =
            MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph("glissando_wave.txt"));
        painter.TransformReset(turned);
        // Moves back half the whole run so the waves are centred on the line. For 13 waves this is
        // -1.625; the loop steps half a wave before and after each glyph, so their origins fall at
        // -1.5, -1.25 and so on up to 1.5.
        painter.TransformTranslate(-kMVPitchNodesHalfWave * static_cast<float>(n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            painter.TransformTranslate(kMVPitchNodesHalfWave, 0);
            painter.FillPath(colour, wave);
            painter.TransformTranslate(kMVPitchNodesHalfWave, 0);
        }
    } else {
        // The ends are already in scene units and carry the slope themselves, so the plain matrix
        // is used; the turned frame would scale and turn them a second time.
        painter.TransformReset(matrix);
        painter.DrawLine(a, b, colour, t * s);
    }
    if (!m_showLabel)
        return;
    // Set again because either branch above has left another transform behind. The text box has
    // the height of the label plus the line and starts at its top, matching m_bounds.
    painter.TransformReset(turned);
    painter.SetFont(MVPitchNodesFont(kMVPitchNodesLabelSize, LFontAttributes::kItalic));
    painter.DrawText(colour, GetLabel(),
                     LDrawTextFormat(kAlignmentXCenter, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, false),
                     LBoundingBox2T<float>{-m_labelWidth / 2, -(t / 2 + m_labelHeight), m_labelWidth / 2, t / 2});
}

MVPickable* MVGlissandoNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!m_glissando || !m_valid || !m_glissando->start || !MVSceneVoiceHit(*this, m_glissando->start->note))
        return nullptr;
    // The box is a cheap first test and also limits the label test below, whose radius is much
    // wider than the label.
    if (!MVBoxContains(MVTransformCorners(matrix, m_bounds), x, y))
        return nullptr;
    const float s = MVPitchNodesUnit(m_glissando->start);
    const float k = MVPitchNodesMatrixScale(matrix);
    const LPointTemplate<float> at{x, y};
    // The ends are taken through the matrix first, so the distance is measured in the same space
    // as x and y, and the radius has to be scaled by s and k to match.
    const LPointTemplate<float> a = matrix.TransformPoint(m_start.x * s, m_start.y * s);
    const LPointTemplate<float> b = matrix.TransformPoint(m_end.x * s, m_end.y * s);
    if (MVIsPointCloseToSegment(at, a, b, 0.5f * GetLineThickness() * s * k))
        return this;
    if (!(m_labelHeight > 0))
        return nullptr;
    // The label is tested as a segment parallel to the line, raised by half the label's height so
    // that it runs through the middle of the text.
    const LPointTemplate<float> mid{(m_start.x + m_end.x) / 2 * s, (m_start.y + m_end.y) / 2 * s};
    const float hw = m_labelWidth / 2 * s;
    const float hh = m_labelHeight / 2 * s;
    const LPointTemplate<float> l = matrix.TransformPoint(MVPitchNodesTurnPoint(-hw, -hh, m_angle, mid));
    const LPointTemplate<float> r = matrix.TransformPoint(MVPitchNodesTurnPoint(hw, -hh, m_angle, mid));
    return MVIsPointCloseToSegment(at, l, r, s * k) ? this : nullptr;
}

MVCell* MVGlissandoNode::GetCell()
{
    return m_glissando ? MVPitchNodesCommonCell(m_glissando->start, m_glissando->end) : nullptr;
}

// --- Shift slide -----------------------------------------------------------------------------

MVShiftSlideNode::MVShiftSlideNode(MVShiftSlide* slide, uint32_t piece)
    : m_slide(slide), m_piece(piece), m_showText(slide && slide->bShowSymbol)
{
}

bool MVShiftSlideNode::GetEnds(LPointTemplate<float>& start, LPointTemplate<float>& end) const
{
    if (!m_slide || 2ull * m_piece + 1 >= m_slide->points.GetCount())
        return false;
    const MVSystemPoint* a = m_slide->points[2 * m_piece];
    const MVSystemPoint* b = m_slide->points[2 * m_piece + 1];
    if (!a || !b)
        return false;
    start = {a->x + a->offset.x, a->y + a->offset.y};
    end = {b->x + b->offset.x, b->y + b->offset.y};
    return true;
}

int MVShiftSlideNode::Slant() const
{
    const MVPitch* p1 = m_slide ? m_slide->start : nullptr;
    const MVPitch* p2 = m_slide ? m_slide->end : nullptr;
    if (!p1 || !p2 || !p1->note || !p2->note || 2ull * m_piece + 1 >= m_slide->points.GetCount())
        return 0;
    const MVVoice* voice = p1->note->GetVoice();
    const MVCell* cell = p1->note->GetCell();
    if (!voice || !cell || !cell->stave || cell->stave->staffType != MVStaffTypeTablature ||
        !MVGetScore(p1->note) || p1->tabPosition != p2->tabPosition)
        return 0;
    // Reached only on a tablature stave with equal tabPosition on both pitches. The values are
    // unsigned, so they are compared and not subtracted. A start of 5 and an end of 3 give -1: the
    // start rises by 0.125 stave heights and the end drops by as much.
    const uint32_t a = MVComputePitchSemitone(p1, 0);
    const uint32_t b = MVComputePitchSemitone(p2, 0);
    if (a == b)
        return 0;
    // Down to a lower fret: the line starts above the string and ends below.
    return b < a ? -1 : 1;
}

void MVShiftSlideNode::AdjustStartOffsetY(float& y, bool scaled) const
{
    const float x = scaled ? 0.125f * MVPitchNodesUnit(m_slide ? m_slide->start : nullptr) : 0.125f;
    y += static_cast<float>(Slant()) * x;
}

void MVShiftSlideNode::AdjustEndOffsetY(float& y, bool scaled) const
{
    // The end moves opposite to the start, so the middle of the line stays put while its two ends
    // part by a quarter stave height in all.
    const float x = scaled ? 0.125f * MVPitchNodesUnit(m_slide ? m_slide->start : nullptr) : 0.125f;
    y -= static_cast<float>(Slant()) * x;
}

void MVShiftSlideNode::UpdateNodeInfo()
{
    if (!m_slide || !m_slide->start || !m_slide->start->note || !m_slide->start->note->GetCell())
        return;
    LPointTemplate<float> a;
    LPointTemplate<float> b;
    if (!GetEnds(a, b))
        return;
    // The slant goes in before the angle is taken, so the text and bounds follow the line as
    // drawn. The points are still in stave heights here, hence the unscaled form.
    AdjustStartOffsetY(a.y, false);
    AdjustEndOffsetY(b.y, false);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    m_angle = std::atan2(dy, dx);
    const MVStringSize text =
        MVMeasureStringFloat("sl.", MVPitchNodesFont(kMVPitchNodesSymbolSize, LFontAttributes::kItalic), true, false);
    m_textWidth = text.width;
    m_textHeight = text.height;
    // 0.01 is half the line's thickness. The text is measured in any case but adds height only
    // when it is shown.
    const LBoundingBox2T<float> box{-length / 2, -0.01f - (m_showText ? m_textHeight : 0), length / 2, 0.01f};
    const LPointTemplate<float> mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    m_bounds = MVPitchNodesScaled(MVPitchNodesTurned(box, m_angle, mid), MVPitchNodesUnit(m_slide->start));
}

void MVShiftSlideNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_slide || !m_slide->start || !m_slide->start->note || !MVSceneVoiceDrawn(*this, m_slide->start->note))
        return;
    // The ends are read from the layout on each draw, while the angle and text size come from the
    // last UpdateNodeInfo; the text lines up with the line only if that ran after the points
    // changed.
    LPointTemplate<float> a;
    LPointTemplate<float> b;
    if (!GetEnds(a, b))
        return;
    const float s = MVPitchNodesUnit(m_slide->start);
    a = {a.x * s, a.y * s};
    b = {b.x * s, b.y * s};
    AdjustStartOffsetY(a.y, true);
    AdjustEndOffsetY(b.y, true);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    painter.TransformReset(matrix);
    painter.DrawLine(a, b, colour, kMVPitchNodesLine * s);
    if (!m_showText)
        return;
    // The ends were scaled above, so their middle is already in scene units, as the frame expects.
    painter.TransformReset(MVPitchNodesFrame(matrix, s, m_angle, {(a.x + b.x) / 2, (a.y + b.y) / 2}));
    painter.SetFont(MVPitchNodesFont(kMVPitchNodesSymbolSize, LFontAttributes::kItalic));
    painter.DrawText(colour, "sl.",
                     LDrawTextFormat(kAlignmentXCenter, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, false),
                     LBoundingBox2T<float>{-m_textWidth / 2, -(m_textHeight + 0.01f), m_textWidth / 2, 0.01f});
}

MVPickable* MVShiftSlideNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!MVBoxContains(MVTransformCorners(matrix, m_bounds), x, y))
        return nullptr;
    if (!m_slide || !m_slide->start || !m_slide->start->note || !MVSceneVoiceHit(*this, m_slide->start->note))
        return nullptr;
    LPointTemplate<float> a;
    LPointTemplate<float> b;
    if (!GetEnds(a, b))
        return nullptr;
    const float s = MVPitchNodesUnit(m_slide->start);
    const float k = MVPitchNodesMatrixScale(matrix);
    a = {a.x * s, a.y * s};
    b = {b.x * s, b.y * s};
    // Must repeat what EvDraw does to the ends, or the hit line would part from the visible one on
    // tablature.
    AdjustStartOffsetY(a.y, true);
    AdjustEndOffsetY(b.y, true);
    const LPointTemplate<float> at{x, y};
    if (MVIsPointCloseToSegment(at, matrix.TransformPoint(a), matrix.TransformPoint(b), 0.01f * s * k))
        return this;
    if (!m_showText || !(m_textHeight > 0))
        return nullptr;
    // As with the glissando label, a segment through the middle of the text, but here with half
    // the text height as radius.
    const LPointTemplate<float> mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const float hw = m_textWidth / 2 * s;
    const float hh = m_textHeight / 2 * s;
    const LPointTemplate<float> l = matrix.TransformPoint(MVPitchNodesTurnPoint(-hw, -hh, m_angle, mid));
    const LPointTemplate<float> r = matrix.TransformPoint(MVPitchNodesTurnPoint(hw, -hh, m_angle, mid));
    return MVIsPointCloseToSegment(at, l, r, hh * k) ? this : nullptr;
}

MVCell* MVShiftSlideNode::GetCell()
{
    return m_slide ? MVPitchNodesCommonCell(m_slide->start, m_slide->end) : nullptr;
}

// --- String articulation ---------------------------------------------------------------------

MVStringArticulationNode::MVStringArticulationNode(MVStringArticulation* articulation, uint32_t piece)
    : m_articulation(articulation), m_piece(piece)
{
    // Copied once: UpdateCurve does not read the flag again, so a change to bShowSymbol shows only
    // on a newly made node.
    if (articulation)
        m_showText = articulation->bShowSymbol;
}

void MVStringArticulationNode::UpdateCurve()
{
    if (!m_articulation || !m_articulation->start || !m_articulation->start->note ||
        !m_articulation->start->note->GetCell() || 2ull * m_piece + 1 >= m_articulation->points.GetCount())
        return;
    const MVSlurPoint* a = m_articulation->points[2 * m_piece];
    const MVSlurPoint* b = m_articulation->points[2 * m_piece + 1];
    if (!a || !b)
        return;
    const float s = MVPitchNodesUnit(m_articulation->start);
    // The curve is computed with the unit s, so m_points is in scene units, while the text size
    // measured next stays in stave heights and needs s wherever the two meet.
    MVComputeSlurPieceCurve(*a, *b, s, m_points);
    const MVStringSize text = MVMeasureStringFloat("H", MVPitchNodesFont(kMVPitchNodesSymbolSize, 0), true, false);
    m_textWidth = text.width;
    m_textHeight = text.height;
    // A Bezier curve stays within the hull of its four points, so their box encloses it without
    // finding its extremes.
    LBoundingBox2T<float> box{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (const LPointTemplate<float>& p : m_points) {
        box.left = std::fmin(box.left, p.x);
        box.right = std::fmax(box.right, p.x);
        box.top = std::fmin(box.top, p.y);
        box.bottom = std::fmax(box.bottom, p.y);
    }
    // Room for the lens and its outline. On a level chord the lens bulges by three quarters of
    // 0.02, and half the stroke adds 0.01, which makes 0.025 and fits within 0.03.
    box = {box.left - 0.01f * s, box.top - 0.03f * s, box.right + 0.01f * s, box.bottom + 0.03f * s};
    if (m_showText) {
        // Sides other than up grow the box downwards, in step with TextPosition, which puts the
        // letter at the lower edge for them.
        if (m_articulation->placement != MVOrientationUp)
            box.bottom += m_textHeight * s;
        else
            box.top -= m_textHeight * s;
    }
    m_bounds = box;
}

LPointTemplate<float> MVStringArticulationNode::TextPosition(float s) const
{
    const float x = (m_points[0].x + m_points[3].x) / 2;
    // Uses the control points, which on an arched curve lie beyond the curve itself, so the letter
    // keeps a gap. With s = 8 and control heights 10 and 12, up gives y = 10 and down gives 12 +
    // 2.8 = 14.8, since the text box reaches upwards from this point.
    const float low = std::fmin(m_points[1].y, m_points[2].y);
    const float high = std::fmax(m_points[1].y, m_points[2].y);
    const MVOrientation side = m_articulation ? m_articulation->placement : MVOrientationUp;
    if (side == MVOrientationUp)
        return {x, low};
    return {x, side == MVOrientationDown ? high + kMVPitchNodesSymbolSize * s : high};
}

void MVStringArticulationNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_articulation || !m_articulation->start || !m_articulation->start->note ||
        !MVSceneVoiceDrawn(*this, m_articulation->start->note))
        return;
    const float s = MVPitchNodesUnit(m_articulation->start);
    const float t = kMVPitchNodesLine * s;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    const float dx = m_points[3].x - m_points[0].x;
    const float dy = m_points[3].y - m_points[0].y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Across the chord; a zero chord keeps its zero normal.
    float nx = dy;
    float ny = -dx;
    // Skipping the division avoids a NaN outline; the two edges then coincide and only the stroke
    // shows.
    if (len > 0) {
        nx /= len;
        ny /= len;
    }
    LGraphicsPath lens;
    // One edge runs from start to end with its controls pushed out by t, the other runs back with
    // them pulled in by t, so the outline closes on itself and tapers to a point at both ends.
    lens.AddBezier(m_points[0], {m_points[1].x + t * nx, m_points[1].y + t * ny},
                   {m_points[2].x + t * nx, m_points[2].y + t * ny}, m_points[3]);
    lens.AddBezier(m_points[3], {m_points[2].x - t * nx, m_points[2].y - t * ny},
                   {m_points[1].x - t * nx, m_points[1].y - t * ny}, m_points[0]);
    painter.TransformReset(matrix);
    painter.FillPath(colour, lens);
    LLineStyle style;
    style.cap = LLineStyle::kCapRound;
    style.cap2 = LLineStyle::kCapRound;
    style.dashCap = 1;
    style.lineJoin = LLineStyle::kJoinRound;
    style.dashStyle = LLineStyle::kDashSolid;
    style.miterLimit = 10.0f;
    // The stroke gives the pointed ends a width of t. At s = 8, t is 0.16 and the middle comes to
    // about 0.24 of fill plus 0.16 of stroke.
    painter.DrawPath(colour, lens, t, &style);
    if (!m_showText)
        return;
    const LPointTemplate<float> at = TextPosition(s);
    // No turn here, unlike the other two nodes: the letter stays upright however steep the chord
    // is.
    LMatrix<float> frame;
    frame.Scale(s, s);
    frame.m[12] += at.x;
    frame.m[13] += at.y;
    frame.Multiply(matrix);
    painter.TransformReset(frame);
    painter.SetFont(MVPitchNodesFont(kMVPitchNodesSymbolSize, 0));
    // Every type other than hammer-on shows "P". Both letters use the width and height measured
    // for "H".
    painter.DrawText(colour, m_articulation->type == MVStringArticulationHammerOn ? "H" : "P",
                     LDrawTextFormat(kAlignmentXCenter, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, false),
                     LBoundingBox2T<float>{-m_textWidth / 2, -m_textHeight, m_textWidth / 2, kMVPitchNodesSymbolSize});
}

MVPickable* MVStringArticulationNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!MVBoxContains(MVTransformCorners(matrix, m_bounds), x, y))
        return nullptr;
    if (!m_articulation || !m_articulation->start || !m_articulation->start->note ||
        !MVSceneVoiceHit(*this, m_articulation->start->note))
        return nullptr;
    const float s = MVPitchNodesUnit(m_articulation->start);
    const LPointTemplate<float> at{x, y};
    LArray<LPointTemplate<float>> points;
    uint64_t count = 0;
    uint64_t capacity = 0;
    // The curve is flattened after its points went through the matrix, so the pieces compare
    // directly with x and y. If flattening fails, the letter can still be hit.
    if (MVPolyCurve(matrix.TransformPoint(m_points[0]), matrix.TransformPoint(m_points[1]),
                    matrix.TransformPoint(m_points[2]), matrix.TransformPoint(m_points[3]), 50, points, count,
                    capacity, 8)) {
        const float r = 0.03f * s * matrix.m[0];
        // Written as i + 1 < count because count is unsigned: with no points, count - 1 would wrap
        // to a huge number.
        for (uint64_t i = 0; i + 1 < count; ++i)
            if (MVIsPointCloseToSegment(at, points[i], points[i + 1], r))
                return this;
    }
    if (!m_showText)
        return nullptr;
    const LPointTemplate<float> c = TextPosition(s);
    const float hw = m_textWidth / 2 * s;
    const float hh = m_textHeight / 2 * s;
    const float k = MVPitchNodesMatrixScale(matrix);
    // The segment runs half a text height above the anchor, since the text box reaches up from
    // there; hh as radius then covers the letter's height.
    return MVIsPointCloseToSegment(at, matrix.TransformPoint(c.x - hw, c.y - hh),
                                   matrix.TransformPoint(c.x + hw, c.y - hh), hh * k)
               ? this
               : nullptr;
}

MVCell* MVStringArticulationNode::GetCell()
{
    return m_articulation ? MVPitchNodesCommonCell(m_articulation->start, m_articulation->end) : nullptr;
}

// --- Scene updates ---------------------------------------------------------------------------

void MVGlissando::UpdateScene(MVSceneNode* root)
{
    // The node keeps the raw this pointer, so the connection has to outlive it or clear its links
    // first. The cast in the refresh relies on these links holding only nodes from this maker.
    MVPitchNodesUpdate(
        *this, root, [this](uint32_t piece) -> MVSceneNode* { return new (std::nothrow) MVGlissandoNode(this, piece); },
        [](MVSceneNode& node) { static_cast<MVGlissandoNode&>(node).UpdateNodeInfo(); });
}

void MVShiftSlide::UpdateScene(MVSceneNode* root)
{
    MVPitchNodesUpdate(
        *this, root,
        [this](uint32_t piece) -> MVSceneNode* { return new (std::nothrow) MVShiftSlideNode(this, piece); },
        [](MVSceneNode& node) { static_cast<MVShiftSlideNode&>(node).UpdateNodeInfo(); });
}

void MVStringArticulation::UpdateScene(MVSceneNode* root)
{
    MVPitchNodesUpdate(
        *this, root,
        [this](uint32_t piece) -> MVSceneNode* { return new (std::nothrow) MVStringArticulationNode(this, piece); },
        [](MVSceneNode& node) { static_cast<MVStringArticulationNode&>(node).UpdateCurve(); });
}
