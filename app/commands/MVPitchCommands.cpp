/*
 * Carries out the undoable edits of a pitch: accidental, accidental column, step, transposition
 * and name display. Most commands hold the state the score does not have at the moment and swap
 * the two, so one routine can serve both directions and the calls have to alternate. Auto
 * placement and the pitch value command work out their values on the first run and only swap
 * afterwards. Transposition instead shifts by the negated interval and then writes the saved
 * pitches back.
 */
#include "app/commands/MVPitchCommands.h"

#include <new>
#include <utility>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVScore.h"

namespace {

bool MVPitchCommandValidAccidental(MVAccidentalType accidental)
{
    // Compares by enumerator order, so an accidental passes only while its value lies between
    // these two.
    return accidental >= MVAccidentalFlat && accidental <= MVAccidentalDoubleFlat;
}

void MVPitchCommandMarkChanged(MVScore* score, MVPitch* pitch)
{
    // The symbol is dirtied for a pitch without note too; the marks below need the note.
    MVCommandDirtyAtNote(pitch->links[MVPitch::kAccidentalLink], pitch->note);
    if (!pitch->note)
        return;
    MVVoice* voice = pitch->note->GetVoice();
    // With both at hand the score marks just this voice; a note without voice falls back to the
    // score's layout flag.
    if (score && voice)
        score->MarkVoiceLayoutDirty(voice);
    else if (voice)
        voice->MarkChanged();
    else if (score)
        score->bLayoutDirty = true;
}

// The written accidental and the spelling preference go together.
void MVPitchCommandExchangeAccidental(MVScore* score, MVPitch* pitch, MVAccidentalType& accidental,
                                      MVAccidentalType& preferred)
{
    // One-byte members, which no reference binds to.
    const MVAccidentalType written = pitch->accidental, preference = pitch->preferredAccidental;
    // The caller's variables end up with the former pair, so a second call with them restores the
    // pitch: a sharp swapped in for a flat leaves the flat waiting in accidental.
    pitch->accidental = accidental;
    pitch->preferredAccidental = preferred;
    accidental = written;
    preferred = preference;
    MVPitchCommandMarkChanged(score, pitch);
}

void MVPitchCommandExchangeOffset(MVScore& score, MVPitch* pitch, float& offset)
{
    // A column shift marks no voice, unlike a change of accidental: only the symbol and the
    // score's layout flag.
    std::swap(pitch->accidentalOffset, offset);
    MVCommandDirtyAtNote(pitch->links[MVPitch::kAccidentalLink], pitch->note);
    if (pitch->note)
        score.bLayoutDirty = true;
}

} // namespace

// --- Accidental columns ----------------------------------------------------------

void MVAutoPlaceAccidentalCommand::Execute()
{
    if (m_placed) {
        Exchange();
        return;
    }
    m_count = m_note.pitches.GetCount();
    {
        // The placement marks the note's accidentals: they stand in its bar.
        MVNodeLink::PlacedScope placed;
        // What this leaves in m_offsets is what the first Undo swaps into the pitches.
        m_score.AutoPlaceAccidentals(&m_note, &m_offsets);
    }
    for (MVPitch* pitch : m_note.pitches)
        MVCommandDirtyAtNote(pitch->links[MVPitch::kAccidentalLink], &m_note);
    // Without an array there is nothing to swap, and a count of 0 keeps Exchange from indexing it.
    if (!m_offsets.Get())
        m_count = 0;
    m_placed = true;
}

void MVAutoPlaceAccidentalCommand::Undo()
{
    if (m_placed)
        Exchange();
}

void MVAutoPlaceAccidentalCommand::Exchange()
{
    // The kept offsets cover the pitches the note had when it was placed.
    const uint64_t n = m_note.pitches.GetCount() < m_count ? m_note.pitches.GetCount() : m_count;
    // Pairs go by index: if the note had three pitches when placed and has two now, offsets 0 and
    // 1 are swapped and the third stays unused.
    for (uint64_t i = 0; i < n; ++i)
        MVPitchCommandExchangeOffset(m_score, m_note.pitches[i], m_offsets[i]);
}

MVAutoPlaceAccidentalCommand* MVAutoPlaceAccidentalExecution(MVScore& score, MVBaseNote& note)
{
    return new (std::nothrow) MVAutoPlaceAccidentalCommand(score, note);
}

// --- Set accidental ----------------------------------------------------------------

MVSetAccidentalCommand::MVSetAccidentalCommand(MVScore* score, MVPitch* pitch, MVAccidentalType accidental,
                                               MVAutoPlaceAccidentalCommand* placement)
    : m_score(score), m_pitch(pitch), m_accidental(accidental), m_preferred(accidental), m_placement(placement)
{
}

MVSetAccidentalCommand::~MVSetAccidentalCommand() { delete m_placement; }

void MVSetAccidentalCommand::Execute()
{
    // The accidental goes in first, because the placement computes its columns on its first run
    // and has to see the new one.
    Exchange();
    if (m_placement)
        m_placement->Execute();
}

void MVSetAccidentalCommand::Undo()
{
    if (m_placement)
        m_placement->Undo();
    Exchange();
}

void MVSetAccidentalCommand::Exchange()
{
    if (m_pitch)
        MVPitchCommandExchangeAccidental(m_score, m_pitch, m_accidental, m_preferred);
}

MVSetAccidentalCommand* MVSetAccidentalExecution(MVScore* score, MVPitch* pitch, MVAccidentalType accidental)
{
    // The note is checked here because the placement below takes it by reference.
    if (!score || !pitch || !pitch->note || !MVPitchCommandValidAccidental(accidental))
        return nullptr;
    MVAutoPlaceAccidentalCommand* placement = MVAutoPlaceAccidentalExecution(*score, *pitch->note);
    if (!placement)
        return nullptr;
    MVSetAccidentalCommand* command = new (std::nothrow) MVSetAccidentalCommand(score, pitch, accidental, placement);
    // Ownership passes only to a command that was made; otherwise the placement is freed here.
    if (!command)
        delete placement;
    return command;
}

// --- Move accidental ---------------------------------------------------------------

void MVMoveAccidentalCommand::Exchange()
{
    // After a drag from 0 to 1.5 the command holds 0; Undo gives the pitch 0 and keeps 1.5 for the
    // redo.
    if (m_score && m_pitch)
        MVPitchCommandExchangeOffset(*m_score, m_pitch, m_offset);
}

// --- Set pitch value ---------------------------------------------------------------

MVSetPitchValueCommand::MVSetPitchValueCommand(MVScore* score, MVPitch* pitch, uint32_t step,
                                               MVAccidentalType accidental)
    : m_score(score), m_pitch(pitch), m_step(step > kMVHighestPitchStep ? kMVHighestPitchStep : step),
      m_accidental(MVPitchCommandValidAccidental(accidental) ? accidental : MVAccidentalNone),
      m_preferred(m_accidental)
{
}

void MVSetPitchValueCommand::Flip()
{
    if (!m_score || !m_pitch)
        return;
    // Worked out once, while the pitch still has its old step. Later flips must not repeat it,
    // since the members then hold the values to swap back.
    if (m_computePending) {
        m_accidental = MVComputeAccidentals(m_pitch, m_step, m_accidental, m_related, m_simplify);
        m_preferred = m_accidental;
        m_relatedPreferred[0] = m_related.oldStepAccidental;
        m_relatedPreferred[1] = m_related.newStepAccidental;
        m_computePending = false;
    }
    // Read before SetPitchValue overwrites it: going from step 10 to 12, m_step keeps 10 for the
    // way back.
    const uint32_t step = m_pitch->step;
    m_score->SetPitchValue(m_pitch, m_step);
    m_step = step;
    MVPitchCommandExchangeAccidental(m_score, m_pitch, m_accidental, m_preferred);
    if (m_related.oldStepPitch)
        MVPitchCommandExchangeAccidental(m_score, m_related.oldStepPitch, m_related.oldStepAccidental,
                                         m_relatedPreferred[0]);
    // One pitch can fill both roles; a second exchange would overwrite the first, so it is swapped
    // once.
    if (m_related.newStepPitch && m_related.newStepPitch != m_related.oldStepPitch)
        MVPitchCommandExchangeAccidental(m_score, m_related.newStepPitch, m_related.newStepAccidental,
                                         m_relatedPreferred[1]);
}

// --- Transpose -----------------------------------------------------------------------

void MVTransposeCommand::Exchange()
{
    if (!m_score)
        return;
    MVScore& score = *m_score;
    // A forward run starts a fresh list; on the way back the list must survive until the restore.
    if (!m_done)
        m_saved.SetCount(0);
    // Both directions take the same branch: m_firstBar changes only in the other one, where
    // m_stave is then 0 or more.
    if (m_firstBar < 0 && m_stave < 0) {
        if (!m_done)
            for (uint32_t b = 0; b < score.barCount; ++b)
                for (uint32_t s = 0; s < score.staveCount; ++s)
                    if (MVCell* cell = score.GetCell(b, s))
                        MVSavePitches(cell, m_saved);
        score.TransposeSemitones(m_semitones);
        for (uint32_t b = 0; b < score.barCount; ++b)
            for (uint32_t s = 0; s < score.staveCount; ++s)
                if (MVCell* cell = score.GetCell(b, s))
                    cell->MarkVoicesChanged();
    } else {
        if (m_firstBar < 0) {
            // Fixed now, so that the way back covers the same bars.
            m_firstBar = 0;
            m_barCount = score.barCount;
        }
        const uint32_t first = static_cast<uint32_t>(m_firstBar);
        // Subtracting avoids the overflow that first + m_barCount could have; first 4 with
        // m_barCount 3 takes bars 4, 5 and 6.
        for (uint32_t b = first; b < score.barCount && b - first < m_barCount; ++b)
            for (uint32_t s = 0; s < score.staveCount; ++s) {
                if (m_stave >= 0 && s != static_cast<uint32_t>(m_stave))
                    continue;
                if (MVCell* cell = score.GetCell(b, s)) {
                    if (!m_done)
                        MVSavePitches(cell, m_saved);
                    score.TransposeCellSemitones(cell, cell->key, m_semitones);
                    cell->MarkVoicesChanged();
                }
            }
    }
    // Has to follow the shift back, whose respelled result the saved values overwrite.
    if (m_done)
        MVRestorePitches(m_saved);
    score.bLayoutDirty = true;
    // Turns the command round: after a shift of 3 the next call shifts by -3 and restores.
    m_semitones = -m_semitones;
    m_done = !m_done;
}

// --- Pitch names ---------------------------------------------------------------------

void MVDisplayPitchNameCommand::Flip()
{
    if (!m_pitch)
        return;
    // m_show keeps the former flag for the next Flip.
    std::swap(m_pitch->bShowName, m_show);
    MVCommandDirtyAtNote(m_pitch->links[MVPitch::kNameLink], m_pitch->note);
}

void MVDefaultPitchNameDisplayCommand::Flip()
{
    if (m_score)
        std::swap(m_score->bShowPitchNames, m_show);
}
