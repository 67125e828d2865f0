/*
 * Keeps the four corners of one beam's band and serves them as a path, as bounds and as a filled
 * shape. SetLine computes the corners and raises m_hasBand; until a call has succeeded, the path
 * has no figure and nothing is measured. Drawing rebuilds the path from the corners each time,
 * after the voice of the beam's first note has passed the visibility check.
 */
#include "app/scene/MVBeamNode.h"

#include <cmath>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"

MVBeamNode::MVBeamNode(MVBeam* beam) : m_beam(beam) {}

void MVBeamNode::SetLine(const LPointTemplate<float>& a, const LPointTemplate<float>& b)
{
    // Cleared before the checks, so an early return can't leave the band of an earlier line in
    // place.
    m_hasBand = false;
    const MVBaseNote* first = m_beam ? m_beam->firstNote : nullptr;
    const MVScore* score = MVGetScore(first);
    if (!score)
        return;
    const MVCell* cell = first->GetCell();
    const bool numbered = cell->stave && cell->stave->staffType == MVStaffTypeNumbered;
    // Thickness in stave heights: at a stave height of 8 a beam is 1 unit thick, 0.75 on a
    // numbered stave, and a grace beam 0.6 of that.
    float t = numbered ? 0.09375f : 0.125f;
    if (first->GetNoteClassType() == MVNoteClassGraceNote)
        t *= 0.6f;
    t *= score->staveHeight;
    // Stems up hang the band below the line, stems down stand it above.
    const float s = m_beam->orientation == 0 ? 1.0f : -1.0f;
    m_band[0] = a;
    m_band[1] = {a.x, a.y + s * t};
    m_band[2] = {b.x, b.y + s * t};
    m_band[3] = b;
    m_hasBand = true;
}

LGraphicsPath MVBeamNode::GetPath() const
{
    LGraphicsPath path;
    if (!m_hasBand)
        return path;
    path.BeginFigure(m_band[0]);
    path.LineTo(m_band[1]);
    path.LineTo(m_band[2]);
    path.LineTo(m_band[3]);
    path.CloseFigure();
    return path;
}

LBoundingBox2T<float> MVBeamNode::GetBoundingRect()
{
    // The path's fast bounds: every point in order, NaN left out.
    LBoundingBox2T<float> box;
    bool have = false;
    for (int i = 0; m_hasBand && i < 4; ++i) {
        const LPointTemplate<float>& p = m_band[i];
        if (std::isnan(p.x) || std::isnan(p.y))
            continue;
        // The first usable corner seeds the box; joining it to the default box could pull in a
        // point the band doesn't touch.
        if (!have) {
            box = {p.x, p.y, p.x, p.y};
            have = true;
            continue;
        }
        box.left = p.x < box.left ? p.x : box.left;
        box.right = p.x > box.right ? p.x : box.right;
        box.top = p.y < box.top ? p.y : box.top;
        box.bottom = p.y > box.bottom ? p.y : box.bottom;
    }
    return box;
}

void MVBeamNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!MVSceneVoiceDrawn(*this, m_beam ? m_beam->firstNote : nullptr))
        return;
    const LGuiColor colour = GetColor();
    painter.TransformReset(matrix);
    painter.FillPath(LGuiColorAlpha{colour.red, colour.green, colour.blue, 255}, GetPath());
}
