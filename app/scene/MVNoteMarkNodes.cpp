/*
 * Measures, hit-tests and draws the marks that hang on a note: pause marks through a shared
 * template, arpeggios and slides through their own overrides. UpdateData turns the mark into
 * cached data (glyph or path, wave count, angle) and a bounding rectangle, which the other methods
 * then read. In the template and the arpeggio a null m_glyph means the cache is still unfilled and
 * triggers the update. Shapes are kept in a small unit space around the origin; GetUnit scales
 * them once into the rectangle and separately into the painter's transform, so both must use the
 * same unit.
 */
#include "app/scene/MVNoteMarkNodes.h"

#include <cmath>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"

namespace {

// Stands in for the stave height when no score can be reached from the mark, so that a detached
// node still has a usable size.
constexpr float kMVNoteMarkNodesDefaultUnit = 8.0f;
// Arpeggio: waves 0.25 apart, the first 0.125 below the origin; arrow
// heads 0.125 high.
constexpr float kMVNoteMarkNodesWaveStep = 0.25f;
// Must stay half the wave step: drawing moves by this amount before and after each glyph, and the
// two moves together make one step.
constexpr float kMVNoteMarkNodesHalfWave = 0.125f;
// Slides: the wave glyph repeats every 0.25 along the stroke.
constexpr float kMVNoteMarkNodesSlideLine = 0.03f;
// Half the line width, so the box also covers the thickness of the stroke around its centre line.
constexpr float kMVNoteMarkNodesSlideMargin = 0.015f;
constexpr float kMVNoteMarkNodesSlideTolerance = 0.001f;
// No chord or stroke asks for more; a damaged value must not draw for ages.
constexpr uint32_t kMVNoteMarkNodesMaxWaves = 1024;

// Nodes keep the address of the returned path in m_glyph, so this has to stay a reference to the
// manager's own path and never become a copy.
const MVPathManager::Path& MVNoteMarkNodesGlyph(const char* file)
{
    return MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(file));
}

// Gives a mark with nothing to show a non-null glyph. The node then counts as updated, and the
// empty bounds keep it from being hit.
const MVPathManager::Path& MVNoteMarkNodesEmpty()
{
    return MVPathManager::GetInstance().GetPath(MVPathManager::kEmptyPath);
}

LBoundingBox2T<float> MVNoteMarkNodesScaled(const LBoundingBox2T<float>& box, float s)
{
    return {box.left * s, box.top * s, box.right * s, box.bottom * s};
}

// The painter's transform: a scaling by s in front of the matrix.
LMatrix<float> MVNoteMarkNodesScaledMatrix(const LMatrix<float>& matrix, float s)
{
    LMatrix<float> m = matrix;
    m.Scale(s, s);
    return m;
}

uint32_t MVNoteMarkNodesCapWaves(float n)
{
    // Written as a negated comparison so that NaN is caught along with zero and negatives;
    // converting any NaN or negative count to unsigned would be undefined.
    if (!(n > 0))
        return 0;
    // The limit is compared as a float before the cast, so a huge or infinite value never reaches
    // the conversion: 4.3 gives 4, 5000 gives 1024.
    return n < static_cast<float>(kMVNoteMarkNodesMaxWaves) ? static_cast<uint32_t>(n) : kMVNoteMarkNodesMaxWaves;
}

// The end of a slide's stroke by slide type.
LPointTemplate<float> MVNoteMarkNodesSlideEnd(int32_t type)
{
    // The origin is the end at the note, and negative y is upward. Slides in reach to the left,
    // slides out to the right; an unknown type collapses to a stroke of no length.
    switch (type) {
    case MVSlideInAbove: return {-0.39f, -0.375f};
    case MVSlideInBelow: return {-0.39f, 0.375f};
    case MVSlideOutUp: return {0.39f, -0.375f};
    case MVSlideOutDown: return {0.39f, 0.375f};
    default: return {0, 0};
    }
}

} // namespace

// --- The template ---------------------------------------------------------------------

template <class T>
float MVNoteMarkNode<T>::GetUnit() const
{
    const MVScore* score = m_mark ? MVGetScore(m_mark->note) : nullptr;
    return score ? score->staveHeight : kMVNoteMarkNodesDefaultUnit;
}

template <class T>
bool MVNoteMarkNode<T>::IsNoteDrawn() const
{
    return m_mark && m_mark->note && MVSceneVoiceDrawn(*this, m_mark->note);
}

template <class T>
LBoundingBox2T<float> MVNoteMarkNode<T>::GetBoundingRect()
{
    // Filled on demand, so a rectangle asked for before the first draw is already right.
    // MVSlideNode sets m_glyph only for wavy lines, so a null glyph there does not mean that the
    // path is missing.
    if (!m_glyph)
        UpdateData();
    return m_rect;
}

template <class T>
MVPickable* MVNoteMarkNode<T>::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!m_mark || !MVSceneVoiceHit(*this, m_mark->note))
        return nullptr;
    // A mark that draws nothing is not there to point at.
    const LBoundingBox2T<float> rect = GetBoundingRect();
    // The rectangle already includes the unit, so only the node's matrix is applied before the
    // point is compared.
    return !rect.IsEmpty() && MVBoxContains(MVTransformCorners(matrix, rect), x, y) ? this : nullptr;
}

template <class T>
MVCell* MVNoteMarkNode<T>::GetCell()
{
    return m_mark && m_mark->note ? m_mark->note->GetCell() : nullptr;
}

template <class T>
int MVNoteMarkNode<T>::GetBarIndex() const
{
    const MVBaseNote* note = m_mark ? m_mark->note : nullptr;
    return MVPickableBarIndex(note ? note->GetCell() : nullptr);
}

template <class T>
float MVNoteMarkNode<T>::GetBarOffset() const
{
    return m_mark && m_mark->note ? m_mark->note->GetBarPosition() : 0.0f;
}

template <class T>
void MVNoteMarkNode<T>::UpdateData()
{
    if (!m_mark)
        return;
    // This body is compiled for every mark type instantiated below but knows only the pause mark
    // values. Arpeggios and slides need their own versions, as their type numbers mean something
    // else.
    const int32_t type = m_mark->type;
    const MVPathManager::Path& glyph = type == MVPauseMarkBreath    ? MVNoteMarkNodesGlyph("breath_mark.txt")
                                       : type == MVPauseMarkCaesura ? MVNoteMarkNodesGlyph("caesura.txt")
                                                                    : MVNoteMarkNodesEmpty();
    m_glyph = &glyph;
    m_rect = MVNoteMarkNodesScaled(glyph.bounds, GetUnit());
}

template <class T>
void MVNoteMarkNode<T>::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_mark || !m_mark->note)
        return;
    if (!m_glyph)
        UpdateData();
    // The glyph is tested again because an override of UpdateData may return early and leave it
    // null.
    if (!m_glyph || !IsNoteDrawn())
        return;
    painter.TransformReset(MVNoteMarkNodesScaledMatrix(matrix, GetUnit()));
    painter.FillPath(MVOpaqueColour(GetColor()), *m_glyph);
}

// The template's members are defined in this source file, so other files can link only against the
// types instantiated here. A new mark type needs its own line.
template class MVNoteMarkNode<MVPauseMark>;
template class MVNoteMarkNode<MVArpeggioMark>;
template class MVNoteMarkNode<MVSlideMark>;
template class MVNoteMarkNode<MVArticulationMark>;

// --- Arpeggio ---------------------------------------------------------------------------

void MVArpeggioNode::UpdateData()
{
    MVBaseNote* note = m_mark ? m_mark->note : nullptr;
    // Returning here leaves the earlier cache untouched. On a node never updated, m_glyph stays
    // null and EvDraw draws nothing.
    if (!note || note->pitches.GetCount() == 0 || note->Marks().arpeggio == nullptr ||
        note->Marks().arpeggio->type == MVArpeggioNone)
        return;
    const int32_t type = m_mark->type;
    // The range test relies on the arrow types lying in one run from MVArpeggioNoArrow to
    // MVArpeggioDown; a new type outside it would show no waves.
    m_glyph = type >= MVArpeggioNoArrow && type <= MVArpeggioDown ? &MVNoteMarkNodesGlyph("arpeggio_wave.txt")
                                                                  : &MVNoteMarkNodesEmpty();
    // One wave per two staff steps the chord covers; tablature lines lie
    // further apart.
    const MVStave* stave = MVGetStave(note);
    // A missing, non-finite or non-positive line distance falls back to 1, which keeps it from
    // spoiling the wave count.
    const float f = stave && std::isfinite(stave->lineDistance) && stave->lineDistance > 0 ? stave->lineDistance : 1.0f;
    const uint32_t span = note->ComputeSpan();
    // The halving is done in integers and rounds up before the line distance is applied: a span of
    // 7 gives 4 waves at distance 1 and 6 at distance 1.5.
    m_waves = MVNoteMarkNodesCapWaves(static_cast<float>((span + 1) / 2) * f);
    // Has to follow the wave count, which the box height is computed from.
    m_rect = ComputeBoundingRect();
}

LBoundingBox2T<float> MVArpeggioNode::ComputeBoundingRect() const
{
    if (!m_mark || m_mark->type == MVArpeggioNone)
        return {};
    const LBoundingBox2T<float> w = MVNoteMarkNodesGlyph("arpeggio_wave.txt").bounds;
    const float n = static_cast<float>(m_waves);
    // Without an arrow, the glyph origins lie at 0.125, 0.375 and so on. For n = 4 the last is at
    // 3 * 0.25 + 0.125 = 0.875, so the box runs from w.top + 0.125 to w.bottom + 0.875.
    LBoundingBox2T<float> box;
    if (m_mark->type == MVArpeggioUp)
        box = {w.left, -kMVNoteMarkNodesHalfWave, w.right,
               n * kMVNoteMarkNodesWaveStep + (w.bottom - w.top) / 2 - kMVNoteMarkNodesHalfWave};
    else if (m_mark->type == MVArpeggioDown)
        box = {w.left, 0, w.right, n * kMVNoteMarkNodesWaveStep + (w.bottom - w.top) / 2};
    else
        box = {w.left, w.top + kMVNoteMarkNodesHalfWave, w.right,
               (n - 1) * kMVNoteMarkNodesWaveStep + w.bottom + kMVNoteMarkNodesHalfWave};
    return MVNoteMarkNodesScaled(box, GetUnit());
}

void MVArpeggioNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_mark || !m_mark->note)
        return;
    if (!m_glyph)
        UpdateData();
    if (!m_glyph || !IsNoteDrawn())
        return;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    const LBoundingBox2T<float> w = MVNoteMarkNodesGlyph("arpeggio_wave.txt").bounds;
    painter.TransformReset(MVNoteMarkNodesScaledMatrix(matrix, GetUnit()));
    // The upward head is drawn before any translation, while the painter's origin is still the top
    // of the arpeggio.
    if (m_mark->type == MVArpeggioUp) {
        LGraphicsPath head;
        head.BeginFigure(w.left, 0);
        head.LineTo(w.right, 0);
        head.LineTo(0, -kMVNoteMarkNodesHalfWave);
        head.CloseFigure();
        painter.FillPath(colour, head);
    }
    // The translations add up, leaving the origin n * 0.25 down after the loop. The downward head
    // depends on this: after 4 waves its base is at 1.0 and its tip at 1.125.
    for (uint32_t i = 0; i < m_waves; ++i) {
        painter.TransformTranslate(0, kMVNoteMarkNodesHalfWave);
        painter.FillPath(colour, *m_glyph);
        painter.TransformTranslate(0, kMVNoteMarkNodesHalfWave);
    }
    if (m_mark->type == MVArpeggioDown) {
        LGraphicsPath head;
        head.BeginFigure(w.left, 0);
        head.LineTo(w.right, 0);
        head.LineTo(0, kMVNoteMarkNodesHalfWave);
        head.CloseFigure();
        painter.FillPath(colour, head);
    }
}

// --- Slide ---------------------------------------------------------------------------------

void MVSlideNode::UpdateData()
{
    const MVBaseNote* note = m_mark ? m_mark->note : nullptr;
    if (!note || note->pitches.GetCount() == 0)
        return;
    const int32_t type = m_mark->type;
    const LPointTemplate<float> end = MVNoteMarkNodesSlideEnd(type);
    switch (m_mark->lineType) {
    case MVLineStraight:
        m_path.Clear();
        m_path.AddLine(0, 0, end.x, end.y);
        break;
    case MVLineCurved: {
        // The type's value picks the row, so the rows must keep the order of the slide type
        // values. Slides in leave the origin vertically and level out; slides out start level and
        // then bend away.
        static const LPointTemplate<float> kControls[4][2] = {{{0, -0.1875f}, {-0.195f, -0.375f}},
                                                              {{0, 0.1875f}, {-0.195f, 0.375f}},
                                                              {{0.195f, 0}, {0.39f, -0.1875f}},
                                                              {{0.195f, 0}, {0.39f, 0.1875f}}};
        // Guards the table index. An unknown type gets zero control points, matching its zero end
        // point.
        const bool known = MVIsValidSlideType(type);
        const LPointTemplate<float> c1 = known ? kControls[type][0] : LPointTemplate<float>{};
        const LPointTemplate<float> c2 = known ? kControls[type][1] : LPointTemplate<float>{};
        m_path.Clear();
        m_path.AddBezier({0, 0}, c1, c2, end);
        break;
    }
    case MVLineWavy: {
        m_glyph = &MVNoteMarkNodesGlyph("glissando_wave.txt");
        m_path.Clear();
        m_path.AddLine(0, 0, end.x, end.y);
        const float length = std::sqrt(end.x * end.x + end.y * end.y);
        // Counts eighths, two to a wave, and drops the remainder. A stroke to (0.39, 0.375) is
        // about 0.541 long, giving 4 eighths and 2 waves. At least one wave is kept even for a
        // stroke of no length.
        const uint32_t eighths = MVNoteMarkNodesCapWaves(length * 8);
        m_waves = eighths / 2 > 0 ? eighths / 2 : 1;
        m_angle = std::atan2(end.y, end.x);
        break;
    }
    default:
        // A style the node does not know keeps what it showed.
        return;
    }
    LBoundingBox2T<float> box = m_path.GetBoundsFlattened(kMVNoteMarkNodesSlideTolerance);
    box = {box.left - kMVNoteMarkNodesSlideMargin, box.top - kMVNoteMarkNodesSlideMargin,
           box.right + kMVNoteMarkNodesSlideMargin, box.bottom + kMVNoteMarkNodesSlideMargin};
    m_rect = MVNoteMarkNodesScaled(box, GetUnit());
}

// Draws from the path, wave count and angle as the last UpdateData left them, and does not fill
// them itself.
void MVSlideNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    // Also covers a null mark, which is why m_mark is dereferenced below without a test of its
    // own.
    if (!IsNoteDrawn())
        return;
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    const LMatrix<float> scaled = MVNoteMarkNodesScaledMatrix(matrix, GetUnit());
    // The glyph is tested too, since the mark may have turned wavy after the last update; the
    // stored path is then stroked.
    if (m_mark->lineType == MVLineWavy && m_glyph) {
        const LBoundingBox2T<float> bounds = m_path.GetBoundsFast();
        LMatrix<float> along = scaled;
        // Both choices give the end at the note, x = 0: a slide in runs left from it, a slide out
        // runs right.
        along.Translate(m_mark->IsSlideIn() ? bounds.right : bounds.left, 0);
        // The glyphs run along the stroke: turned first, then placed.
        LMatrix<float> turn;
        turn.Rotate(m_angle);
        turn.Multiply(along);
        painter.TransformReset(turn);
        for (uint32_t i = 0; i < m_waves; ++i) {
            // The painter is already turned, so a move in x follows the stroke at whatever angle
            // it has.
            painter.TransformTranslate(kMVNoteMarkNodesHalfWave, 0);
            painter.FillPath(colour, *m_glyph);
            painter.TransformTranslate(kMVNoteMarkNodesHalfWave, 0);
        }
        return;
    }
    painter.TransformReset(scaled);
    painter.DrawPath(colour, m_path, kMVNoteMarkNodesSlideLine, nullptr);
}
