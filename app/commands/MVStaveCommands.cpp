#include "app/commands/MVStaveCommands.h"

#include <new>

#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"

// --- Detached staves ------------------------------------------------------

void MVDetachedStave::FreeArrays()
{
    cells.Free();
    spacings.Free();
    cellCount = 0;
    spacingCount = 0;
}

bool MVDetachedStave::Detach(MVScore& score, MVStave* s)
{
    if (!s || held)
        return false;
    const unsigned bars = score.barCount;
    const unsigned systems = score.systemCount;
    // DetachStave wants a cell array even for a score without bars.
    if (!cells.SetArrayCapacity(bars ? bars : 1))
        return false;
    for (unsigned b = 0; b < bars; ++b)
        cells[b] = nullptr;
    if (systems && !spacings.SetArrayCapacity(systems)) {
        FreeArrays();
        return false;
    }
    if (!score.DetachStave(s, cells.Get(), systems ? spacings.Get() : nullptr)) {
        FreeArrays();
        return false;
    }
    stave = s;
    cellCount = bars;
    spacingCount = systems;
    held = true;
    return true;
}

bool MVDetachedStave::Attach(MVScore& score, MVPart* part, unsigned position)
{
    if (!held || !stave)
        return false;
    // Cells kept for a score that has since gained bars would not line up.
    MVCell** kept = cellCount == score.barCount ? cells.Get() : nullptr;
    float* keptSpacings = spacingCount == score.systemCount && spacingCount ? spacings.Get() : nullptr;
    if (!score.AttachStave(stave, part, position, kept, keptSpacings))
        return false;
    // Cells that did not go back (a score of another length) are ours.
    if (!kept)
        MVScore::DestroyDetachedCells(cells.Get(), cellCount);
    // Slurs, ties and range marks of the cells find their ends again.
    score.RestoreConnections(stave);
    FreeArrays();
    held = false;
    return true;
}

void MVDetachedStave::Destroy(MVScore& score)
{
    if (!held)
        return;
    MVScore::DestroyDetachedCells(cells.Get(), cellCount);
    score.DestroyStave(stave);
    stave = nullptr;
    FreeArrays();
    held = false;
}

// --- Insert a stave -------------------------------------------------------

MVInsertStaveCommand::MVInsertStaveCommand(MVScore* score, MVPart* part, int position, MVStaffType type)
    : m_score(score), m_part(part), m_position(position < 0 ? kMVIndexNone : static_cast<unsigned>(position)),
      m_type(type)
{
}

MVInsertStaveCommand::~MVInsertStaveCommand()
{
    if (m_score)
        m_held.Destroy(*m_score);
}

void MVInsertStaveCommand::Execute()
{
    if (!m_score || !m_part)
        return;
    if (m_held.IsHeld()) {
        if (!m_held.Attach(*m_score, m_part, m_position))
            return;
    } else if (!m_held.stave) {
        if (m_type < MVStaffTypeStandard || m_type > MVStaffTypeNumbered)
            return;
        MVStave* stave = MVScore::CreateStave(m_type, 0);
        if (!stave)
            return;
        if (!m_score->AttachStave(stave, m_part, m_position, nullptr, nullptr)) {
            m_score->DestroyStave(stave);
            return;
        }
        m_held.stave = stave;
    } else {
        return; // already in the score
    }
    // Above the former first stave: the tempo changes leave its notes.
    if (m_held.stave->index == 0 && m_score->staveCount > 1)
        m_score->ResetAllDynamicTempoBinding(m_tempoBindings);
}

void MVInsertStaveCommand::Undo()
{
    MVStave* stave = m_held.stave;
    if (!m_score || !stave || m_held.IsHeld() || !stave->part)
        return;
    // Redo puts it back where it is now.
    m_position = stave->part->FindStave(stave);
    if (!m_held.Detach(*m_score, stave))
        return;
    m_score->RestoreDynamicTempoBinding(m_tempoBindings);
}
