// The bend node and the bend's scene update.

#include "app/scene/MVBendNode.h"

#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneUpdate.h"

namespace {

// Stands in for the stave height while the note reaches no score. The other constants here are in
// stave heights and get scaled at drawing time.
constexpr float kMVBendNodeNoScoreHeight = 8.0f;
constexpr float kMVBendNodeLine = 0.02f;
constexpr float kMVBendNodeStep = 0.4875f;
constexpr float kMVBendNodeLater = 0.5f;
constexpr float kMVBendNodeArrowHalf = 0.0625f;
constexpr float kMVBendNodeArrowLength = 0.125f;
// Less than the arrow length of 0.125, so the next stroke starts 0.02 short of the arrow's tip.
constexpr float kMVBendNodeArrowGap = 0.105f;
constexpr float kMVBendNodeTolerance = 0.001f;
constexpr float kMVBendNodeFontSize = 0.32f;

LFontAttributes MVBendNodeFont()
{
    return LFontAttributes(MVGetDefaultFontName(), kMVBendNodeFontSize, LFontAttributes::kUnitContext, 0, 1.0f);
}

// One missing dimension is enough to make a box empty. The negated comparisons also turn a box
// with NaN sides into an empty one.
bool MVBendNodeEmpty(const LBoundingBox2T<float>& b)
{
    return !(b.right - b.left > 0) || !(b.bottom - b.top > 0);
}

// An empty running box is replaced; an empty addition is ignored.
void MVBendNodeJoin(LBoundingBox2T<float>& box, const LBoundingBox2T<float>& add)
{
    if (MVBendNodeEmpty(add))
        return;
    if (MVBendNodeEmpty(box)) {
        box = add;
        return;
    }
    box.left = std::fmin(box.left, add.left);
    box.top = std::fmin(box.top, add.top);
    box.right = std::fmax(box.right, add.right);
    box.bottom = std::fmax(box.bottom, add.bottom);
}

void MVBendNodeGrow(LBoundingBox2T<float>& box, float d)
{
    box = {box.left - d, box.top - d, box.right + d, box.bottom + d};
}

// The arrow head at the end of a stroke: down for a release, else up.
LGraphicsPath MVBendNodeArrow(const MVBendData& d)
{
    const LPointTemplate<float> p = d.end;
    // The base of the triangle sits on the stroke's end and the tip lies 0.125 beyond it. Y grows
    // downwards, so a positive tip points down.
    const float tip = d.type == MVBendRelease ? kMVBendNodeArrowLength : -kMVBendNodeArrowLength;
    LGraphicsPath path;
    path.BeginFigure(p.x - kMVBendNodeArrowHalf, p.y);
    path.LineTo(p.x + kMVBendNodeArrowHalf, p.y);
    path.LineTo(p.x, p.y + tip);
    path.CloseFigure();
    return path;
}

LGraphicsPath MVBendNodeStroke(const MVBendData& d)
{
    LGraphicsPath path;
    // UpdateData sets no control points for a pre-bend, so it must stay a straight line here.
    if (d.type == MVPreBend)
        path.AddLine(d.start, d.end);
    else
        path.AddBezier(d.start, d.control1, d.control2, d.end);
    return path;
}

bool MVBendNodeHasText(const MVBendData& d)
{
    // GetText also decides here: a rising stroke with steps outside 1 to 12 keeps its arrow but
    // gets no amount.
    return (d.type == MVBendUp || d.type == MVPreBend) && MVBendNode::GetText(d.steps);
}

} // namespace

const char* MVBendNode::GetText(int32_t steps)
{
    // Indexed by steps minus one, each step being a quarter: 4 gives "full", 6 gives "1 1/2".
    static const char* const texts[12] = {"1/4",   "1/2",   "3/4", "full",  "1 1/4", "1 1/2",
                                          "1 3/4", "2",     "2 1/4", "2 1/2", "2 3/4", "3"};
    return steps >= 1 && steps <= 12 ? texts[steps - 1] : nullptr;
}

const MVBaseNote* MVBendNode::GetNote() const
{
    return m_bend && m_bend->pitch ? m_bend->pitch->note : nullptr;
}

bool MVBendNode::IsVisible() const
{
    const MVBaseNote* note = GetNote();
    return note && MVSceneVoiceDrawn(*this, note);
}

float MVBendNode::GetUnit() const
{
    const MVScore* score = MVGetScore(GetNote());
    return score ? score->staveHeight : kMVBendNodeNoScoreHeight;
}

// Chains the strokes, each starting near the end of the one before. With offset (0, 0) and rise
// 0.75, a bend up ends at (0.4875, -0.75); the gap moves the pen to -0.855, and a release from
// there ends at (0.975, -0.355). Stroke, text and arrow bounds are gathered into m_rect on the
// way, which drawing doesn't need but hit-testing does.
void MVBendNode::UpdateData(float rise)
{
    if (!m_bend)
        return;
    m_rect = {};
    m_rise = rise;
    LPointTemplate<float> p = m_bend->offset;
    // Taken once from the offset, so a pre-bend ends at the full rise wherever the pen has got to.
    const LPointTemplate<float> q{p.x, p.y - rise};
    m_bend->info.GetBendData(m_segments);
    bool first = true;
    for (MVBendData* d = m_segments.GetHead(); d; d = d->next) {
        // The first place is used up even by a segment of unknown type that is then skipped; a
        // bend up after it climbs by 0.5, not by rise.
        const bool isFirst = first;
        first = false;
        if (d->type < MVBendUp || d->type > MVBendRelease)
            continue;
        d->start = p;
        if (d->type == MVPreBend) {
            d->end = q;
            MVBendNodeJoin(m_rect, MVBendNodeStroke(*d).GetBoundsFlattened(kMVBendNodeTolerance));
            // Half the line width of 0.02, because the bounds follow the centre of the stroke. The
            // whole rectangle gathered so far grows, not just the new part.
            MVBendNodeGrow(m_rect, 0.01f);
        } else if (d->type == MVBendUp) {
            const float y1 = isFirst ? p.y - rise : p.y - kMVBendNodeLater;
            d->end = {p.x + kMVBendNodeStep, y1};
            d->control1 = {p.x + 0.25f, p.y};
            d->control2 = {p.x + kMVBendNodeStep, y1 + 0.24375f};
            MVBendNodeJoin(m_rect, MVBendNodeStroke(*d).GetBoundsFlattened(kMVBendNodeTolerance));
            MVBendNodeGrow(m_rect, 0.015f);
        } else {
            d->end = {p.x + kMVBendNodeStep, p.y + kMVBendNodeLater};
            d->control1 = {p.x + 0.24375f, p.y};
            d->control2 = {p.x + kMVBendNodeStep, p.y + 0.25f};
            MVBendNodeJoin(m_rect, MVBendNodeStroke(*d).GetBoundsFlattened(kMVBendNodeTolerance));
            MVBendNodeGrow(m_rect, 0.015f);
        }
        p = d->end;
        const bool down = d->type == MVBendRelease;
        // The tip has to be taken before the gap is added to p, since the text is placed from the
        // true arrow tip.
        const LPointTemplate<float> tip{p.x, down ? p.y + kMVBendNodeArrowLength : p.y - kMVBendNodeArrowLength};
        // The next stroke starts clear of the arrow head.
        p.y += down ? kMVBendNodeArrowGap : -kMVBendNodeArrowGap;
        // Left empty for strokes without an amount; IntersectPoint may join this box to the
        // arrow's, and an empty addition changes nothing.
        d->textRect = {};
        if (MVBendNodeHasText(*d)) {
            const float w = MVMeasureStringFloat(GetText(d->steps), MVBendNodeFont(), true, true).width;
            // Centred over the tip, 0.32 high like the font size, with 0.05 left free between text
            // and arrow.
            d->textRect = {tip.x - w / 2, tip.y - 0.37f, tip.x + w / 2, tip.y - 0.05f};
            MVBendNodeJoin(m_rect, d->textRect);
        }
        d->arrowBounds = MVBendNodeArrow(*d).GetBoundsFlattened(kMVBendNodeTolerance);
        MVBendNodeJoin(m_rect, d->arrowBounds);
    }
}

LBoundingBox2T<float> MVBendNode::GetBoundingRect()
{
    if (!GetNote())
        return m_rect;
    const float s = GetUnit();
    return {m_rect.left * s, m_rect.top * s, m_rect.right * s, m_rect.bottom * s};
}

void MVBendNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_bend || !IsVisible())
        return;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    const float s = GetUnit();
    LMatrix<float> scaled = matrix;
    // One scale covers points, line width and font size, as they are all kept in stave heights.
    scaled.Scale(s, s);
    painter.TransformReset(scaled);
    bool font = false;
    for (const MVBendData* d = m_segments.GetHead(); d; d = d->next) {
        if (d->type < MVBendUp || d->type > MVBendRelease)
            continue;
        painter.DrawPath(colour, MVBendNodeStroke(*d), kMVBendNodeLine, nullptr);
        painter.FillPath(colour, MVBendNodeArrow(*d));
        if (!MVBendNodeHasText(*d))
            continue;
        // The font is set at the first amount only, so a bend of releases never sets it.
        if (!font) {
            painter.SetFont(MVBendNodeFont());
            font = true;
        }
        painter.DrawText(colour, GetText(d->steps),
                         LDrawTextFormat(kAlignmentXCenter, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone,
                                         false),
                         d->textRect);
    }
}

MVPickable* MVBendNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!m_bend || !IsVisible())
        return nullptr;
    // A quick test against the whole bend. GetBoundingRect is already multiplied by the stave
    // height, so it goes with the plain matrix, while the boxes of the segments below need the
    // scaled one.
    if (!MVBoxContains(MVTransformCorners(matrix, GetBoundingRect()), x, y))
        return nullptr;
    LMatrix<float> scaled = matrix;
    scaled.Scale(GetUnit(), GetUnit());
    // The arrows and amounts are the targets, not the thin strokes.
    for (const MVBendData* d = m_segments.GetHead(); d; d = d->next) {
        if (d->type < MVBendUp || d->type > MVBendRelease)
            continue;
        LBoundingBox2T<float> target = d->arrowBounds;
        if (d->type != MVBendRelease)
            MVBendNodeJoin(target, d->textRect);
        if (MVBoxContains(MVTransformCorners(scaled, target), x, y))
            return this;
    }
    return nullptr;
}

MVCell* MVBendNode::GetCell()
{
    MVBaseNote* note = m_bend && m_bend->pitch ? m_bend->pitch->note : nullptr;
    return note ? note->GetCell() : nullptr;
}

// --- Scene update ------------------------------------------------------------------------------

void MVBend::UpdateScene(MVSceneNode* root)
{
    MVBaseNote* note = pitch ? pitch->note : nullptr;
    if (!note) {
        // A bend without a note gives up its nodes. A missing root or score below only returns and
        // leaves the link as it is.
        link.Clear();
        return;
    }
    MVCell* cell = note->GetCell();
    MVBar* bar = cell && cell->stave ? cell->bar : nullptr;
    MVSystem* system = bar ? bar->system : nullptr;
    MVScore* score = system ? system->score : nullptr;
    if (!root || !score)
        return;
    MVNodeLink::Item* item =
        MVSceneEnsure(link, root, MVSceneContainer(note->links[MVBaseNote::kOwnLink], root),
                      [this]() -> MVSceneNode* { return new (std::nothrow) MVBendNode(*this); });
    // A null item covers a failed creation; a clean one needs no work, which makes repeated passes
    // cheap.
    if (!item || !item->IsDirty())
        return;
    MVBendNode* node = static_cast<MVBendNode*>(item->GetNode());
    node->Update();
    const float u = score->staveHeight;
    const LPointTemplate<float> offset = MVScenePageOffset(*score, system->page);
    const float headers = bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;
    // The bar's headers come before the note's position in the bar. Both are in stave heights,
    // hence the factor u; the page offset and the cell's place are added as they are.
    float x = offset.x + cell->pageX + (headers + note->GetBarPosition()) * u;
    // A flipped head sits on the other side of its stem: to the right with stems up, otherwise to
    // the left.
    if (pitch->flipped)
        x += (note->GetStemOrientation() != MVOrientationUp ? -0.305f : 0.305f) * u;
    float slide = 0;
    // Makes room for an outgoing slide. An offset below -0.49 would pull the bend back over the
    // note, so the amount stops at zero.
    if (const MVSlideMark* out = note->Marks().slideOut)
        slide = std::fmax(0.0f, out->xOffset + 0.49f);
    x += (note->GetDotsSpace() + slide + 0.325f) * u;
    const float m = MVPitchStaveHeightFromPosition(pitch);
    node->SetPositionAbsolute(x, offset.y + cell->pageY + m * u);
    // The rise grows with the note's depth m, so the first stroke ends 0.25 above the cell's own
    // y: m = 1 gives 1.25. Notes higher than 0.25 get a fixed 0.5, and the two cases meet at m =
    // 0.25.
    node->UpdateData(m >= 0.25f ? m + 0.25f : 0.5f);
    node->Update();
    // Cleared last, once position and strokes are both up to date.
    item->SetDirty(false);
}
