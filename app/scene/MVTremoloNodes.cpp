/*
 * Lays out, draws and hit-tests tremolo strokes in two forms. The node for one note takes scale,
 * stroke count and glyph from the tremolo's type in UpdateData, and EvDraw stamps that glyph once
 * per stroke. The node between two notes holds a path that its caller builds with ResetPath,
 * AddLine for every stroke and then UpdateBounds. Both share one hit test on the rectangle, so a
 * rectangle not yet refreshed leaves the strokes unselectable.
 */
#include "app/scene/MVTremoloNodes.h"

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"

namespace {

constexpr float kMVTremoloNodesDefaultUnit = 8.0f;
constexpr float kMVTremoloNodesStrokeStep = 0.1875f;
// Half the thickness of a stroke between two notes, stave heights.
constexpr float kMVTremoloNodesHalfStroke = 0.0625f;
constexpr float kMVTremoloNodesGraceScale = 0.6f;

} // namespace

bool MVTremoloNode::IsNoteDrawn() const
{
    return m_tremolo && m_tremolo->note && MVSceneVoiceDrawn(*this, m_tremolo->note);
}

MVPickable* MVTremoloNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // Nothing to point at without strokes.
    if (!m_tremolo || m_rect.IsEmpty() || !MVSceneVoiceHit(*this, m_tremolo->note))
        return nullptr;
    return MVBoxContains(MVTransformCorners(matrix, m_rect), x, y) ? this : nullptr;
}

void MVSingleNoteTremoloNode::UpdateData()
{
    const MVScore* score = m_tremolo ? MVGetScore(m_tremolo->note) : nullptr;
    m_scale = score ? score->staveHeight : kMVTremoloNodesDefaultUnit;
    m_strokes = m_tremolo ? MVTremolo::GetStrokeNumber(m_tremolo->type) : 0;
    // The null glyph stops EvDraw and the empty rectangle stops IntersectPoint, so nothing remains
    // of an earlier type.
    if (m_strokes == 0) {
        m_glyph = nullptr;
        m_rect = {};
        return;
    }
    const char* file = m_tremolo->type == MVTremoloBuzzRoll ? "tremolo_z.txt" : "tremolo_stroke.txt";
    const MVPathManager::Path& glyph = MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(file));
    m_glyph = &glyph;
    LBoundingBox2T<float> box = glyph.bounds;
    // Three strokes lengthen the box by 2 * 0.1875 = 0.375 stave heights. Zero strokes returned
    // above, so the unsigned subtraction cannot wrap.
    box.bottom += static_cast<float>(m_strokes - 1) * kMVTremoloNodesStrokeStep;
    m_rect = {box.left * m_scale, box.top * m_scale, box.right * m_scale, box.bottom * m_scale};
}

void MVSingleNoteTremoloNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!IsNoteDrawn() || !m_glyph)
        return;
    LMatrix<float> m = matrix;
    m.Scale(m_scale, m_scale);
    painter.TransformReset(m);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    for (uint32_t i = 0; i < m_strokes; ++i) {
        painter.FillPath(colour, *m_glyph);
        // The matrix is already scaled, so the step is given in stave heights.
        painter.TransformTranslate(0, kMVTremoloNodesStrokeStep);
    }
}

void MVTwoNoteTremoloNode::ResetPath()
{
    m_path.Clear();
    m_second.Clear();
    m_rect = {};
}

void MVTwoNoteTremoloNode::AddLine(float x1, float y1, float x2, float y2)
{
    const MVBaseNote* note = m_tremolo ? m_tremolo->note : nullptr;
    const MVScore* score = MVGetScore(note);
    // At a stave height of 8 this is 0.5 page units above and below the line, or 0.3 for a grace
    // note.
    float g = score ? kMVTremoloNodesHalfStroke * score->staveHeight : kMVTremoloNodesHalfStroke * kMVTremoloNodesDefaultUnit;
    if (note && note->GetNoteClassType() == MVNoteClassGraceNote)
        g *= kMVTremoloNodesGraceScale;
    m_path.BeginFigure(x1, y1 - g);
    m_path.LineTo(x2, y2 - g);
    m_path.LineTo(x2, y2 + g);
    m_path.LineTo(x1, y1 + g);
    m_path.LineTo(x1, y1 - g);
    m_path.CloseFigure();
}

void MVTwoNoteTremoloNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!IsNoteDrawn() || m_path.IsEmpty())
        return;
    painter.TransformReset(matrix);
    painter.FillPath(MVOpaqueColour(GetColor()), m_path);
}
