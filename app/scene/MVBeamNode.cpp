#include "app/scene/MVBeamNode.h"

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"

MVBeamNode::MVBeamNode(MVBeam* beam) : m_beam(beam) {}

void MVBeamNode::SetLine(const LPointTemplate<float>& a, const LPointTemplate<float>& b)
{
    m_path.Clear();
    const MVBaseNote* first = m_beam ? m_beam->firstNote : nullptr;
    const MVScore* score = MVGetScore(first);
    if (!score)
        return;
    const MVCell* cell = first->GetCell();
    const bool numbered = cell->stave && cell->stave->staffType == MVStaffTypeNumbered;
    float t = numbered ? 0.09375f : 0.125f;
    if (first->GetNoteClassType() == MVNoteClassGraceNote)
        t *= 0.6f;
    t *= score->staveHeight;
    // Stems up hang the band below the line, stems down stand it above.
    const float s = m_beam->orientation == 0 ? 1.0f : -1.0f;
    m_path.BeginFigure(a);
    m_path.LineTo(a.x, a.y + s * t);
    m_path.LineTo(b.x, b.y + s * t);
    m_path.LineTo(b);
    m_path.CloseFigure();
}

LBoundingBox2T<float> MVBeamNode::GetBoundingRect()
{
    return m_path.GetBoundsFast();
}

void MVBeamNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!MVSceneVoiceDrawn(*this, m_beam ? m_beam->firstNote : nullptr))
        return;
    const LGuiColor colour = GetColor();
    painter.TransformReset(matrix);
    painter.FillPath(LGuiColorAlpha{colour.red, colour.green, colour.blue, 255}, m_path);
}
