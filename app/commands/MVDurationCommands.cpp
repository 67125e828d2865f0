/*
 * Changes how long notes last and keeps bars filled: it swaps types and dots, shortens notes,
 * turns notes into rests and back, moves tuplet ends, adds missing rests and lets rests or later
 * notes yield to an entered one. The command classes work on undo and redo through flags that tell
 * whether their objects were made and whether the score holds them now. The entry functions
 * further down work at once and return a group of commands already carried out, so its first call
 * has to be Undo. Null from them means that the score was left without a change to undo.
 */
#include "app/commands/MVDurationCommands.h"

#include <cmath>
#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVNoteCommands.h"
#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"

namespace {

// Successive notes that a shortening or a rest puts after a note.
constexpr float kMVAddedNoteGap = 0.1f;
// The room each added item takes from the notes after it.
constexpr float kMVAddedNoteShift = 0.425f;

// The layout is marked dirty even for a note in no voice. With sceneLink the note's first link is
// marked through MVCommandDirtyAtNote as well; a change of dots asks for that, a change of type
// does not.
void MVMarkNoteChanged(MVScore& score, MVBaseNote& note, bool sceneLink)
{
    if (MVVoice* voice = note.GetVoice())
        voice->MarkChanged();
    score.bLayoutDirty = true;
    if (sceneLink)
        MVCommandDirtyAtNote(note.links[0], &note);
}

// Pitches off, tuplet pointer cleared, out of its voice; the record keeps
// them for a redo.
void MVTakeOut(MVScore& score, MVAutoFormatNoteData& record)
{
    MVNote* note = record.note;
    if (!note || !note->voice)
        return;
    // A pitch that sits on another note by now is left alone; only those still on this note are
    // detached.
    for (MVPitch* pitch : record.pitches)
        if (pitch && pitch->note == note)
            score.DetachPitch(pitch);
    note->tuplet = nullptr;
    score._DetachNote(note);
}

// A recorded note that is out of the score, with its loose pitches.
void MVDestroyHeld(MVScore& score, MVAutoFormatNoteData& record)
{
    // A voice means that the score holds the note, so nothing is freed. Clearing record.note at
    // the end makes a second call on the same record harmless.
    MVNote* note = record.note;
    if (!note || note->voice)
        return;
    for (MVPitch* pitch : record.pitches)
        if (pitch && !pitch->note)
            score.DestroyPitch(pitch);
    record.pitches.SetCount(0);
    score.DestroyNote(note);
    record.note = nullptr;
}

// Spreads the notes over the body width the bar has now, so a new width has to be set before this
// call.
void MVRespaceBar(MVScore& score, MVBar* bar)
{
    LArray<MVNote*> notes;
    LArray<float> positions;
    unsigned count = 0, capacity = 0;
    score.ComputeAutoLayout(bar, bar->bodyWidth, notes, positions, count, capacity, false);
    score.SetNotePosition(notes, positions, count);
}

} // namespace

// --- Note type and dots ------------------------------------------------------------------

MVSetDurationCommand::MVSetDurationCommand(MVScore* score, MVBaseNote* note, MVNoteType type)
    : m_score(score), m_note(note), m_other(type)
{
}

// The note's value and the stored one change places, so the same step serves execute, undo and
// redo.
void MVSetDurationCommand::Flip()
{
    if (!m_score || !m_note)
        return;
    const MVNoteType current = m_note->noteType;
    m_note->noteType = m_other;
    m_other = current;
    MVMarkNoteChanged(*m_score, *m_note, false);
}

MVSetDotsCommand::MVSetDotsCommand(MVScore* score, MVBaseNote* note, uint32_t dots)
    : m_score(score), m_note(note), m_other(dots)
{
}

void MVSetDotsCommand::Flip()
{
    if (!m_score || !m_note)
        return;
    const uint32_t current = m_note->dots;
    m_note->dots = m_other;
    m_other = current;
    MVMarkNoteChanged(*m_score, *m_note, true);
}

// --- Reducing a note's duration ------------------------------------------------------------

MVReduceDurationCommand::MVReduceDurationCommand(MVScore& score, MVNote& note, bool wholeBarRest,
                                                 uint32_t reduction, bool fill)
    : m_score(&score), m_note(&note), m_wholeBarRest(wholeBarRest), m_reduction(reduction), m_fill(fill),
      m_formerType(note.noteType), m_formerDots(note.dots), m_voice(note.voice)
{
    if (m_voice && m_voice->cell)
        m_bar = m_voice->cell->bar;
}

// After an Execute that went through, the score owns the added notes and only the saved bar data
// is freed. After Undo, or when Execute never finished, the notes outside a voice are destroyed
// here.
MVReduceDurationCommand::~MVReduceDurationCommand()
{
    if (!m_done) {
        for (MVAutoFormatNoteData& record : m_splitNotes)
            MVDestroyHeld(*m_score, record);
        for (MVAutoFormatNoteData& record : m_rests)
            MVDestroyHeld(*m_score, record);
    }
    delete m_saved;
}

MVCommand* MVReduceDurationExecution(MVScore& score, MVNote& note, bool wholeBarRest, unsigned reduction, bool fill)
{
    // Null when memory ran out; MVStrictRun accepts that and reports false.
    return new (std::nothrow) MVReduceDurationCommand(score, note, wholeBarRest, reduction, fill);
}

// Puts a note made by an earlier Execute back into the voice. The pitches and the position are set
// first, so the note joins the voice complete.
bool MVReduceDurationCommand::Place(MVAutoFormatNoteData& record, float x)
{
    MVNote* note = record.note;
    if (!note || note->voice)
        return false;
    for (MVPitch* pitch : record.pitches)
        if (pitch && !pitch->note)
            m_score->AttachPitch(pitch, note);
    note->position = x;
    m_score->AttachNote(note, m_voice);
    return true;
}

// Makes one added piece, records it and attaches it at x. A rest takes the step of the first pitch
// of the shortened note, if there is one, and gets no dots; a note gets its pitches through
// AddPitch from the shortened note. False means that nothing was attached, and the caller then
// stops adding pieces.
bool MVReduceDurationCommand::MakeNote(MVNoteType type, uint32_t dots, bool rest, float x,
                                       LVector<MVAutoFormatNoteData>& records)
{
    MVNote* note = nullptr;
    if (rest) {
        const MVPitch* first = m_note->pitches.GetCount() ? m_note->pitches[0] : nullptr;
        note = first ? MVScore::CreateRest(first->step) : MVScore::CreateRest();
    } else {
        note = MVScore::CreateNote();
        if (note)
            m_score->AddPitch(note, m_note);
    }
    if (!note)
        return false;
    note->noteType = type;
    note->dots = rest ? 0 : dots;
    MVAutoFormatNoteData record;
    // Saved after the pitches are on the note, as the record is what MVTakeOut and Place later
    // find them by. Recording comes before attaching, so a failed Add has nothing to take out of
    // the voice.
    record.Save(note, true);
    if (!records.Add(record)) {
        delete note;
        return false;
    }
    note->position = x;
    m_score->AttachNote(note, m_voice);
    return true;
}

// Works in a fixed order: save the bar, spell the new durations, move later notes away, change the
// note, add the pieces, space the bar and extend the tuplets. The returns before the notes are
// moved leave the music unchanged.
void MVReduceDurationCommand::Execute()
{
    if (!m_note || !m_voice || !m_bar || m_note->voice != m_voice)
        return;
    // A whole-bar rest counts with the length of its bar, not with its written type. In a bar of
    // 1000 units, a reduction of 750 therefore leaves 250.
    const uint32_t current =
        m_wholeBarRest ? MVBarLength(*m_bar) : MVNominalNoteTime(m_formerType, m_formerDots);
    // The subtraction further down is unsigned, so a reduction larger than the duration would wrap
    // to a huge value.
    if (current < m_reduction)
        return;

    // The object is made once and kept for redo, while the layout, width and places are saved anew
    // on each run, because Undo releases the layout.
    if (!m_saved)
        m_saved = new (std::nothrow) MVAutoFormatBarData(m_bar);
    if (!m_saved)
        return;
    m_saved->SaveLayout(*m_score);
    // Before the notes after it move: moving them may widen the bar.
    m_saved->bodyWidth = m_bar->bodyWidth;
    m_places.SetCount(0);
    MVSaveNotePlaces(*m_bar, m_places);

    LVector<MVNoteType> types;
    LVector<uint32_t> dots;
    MVGetNoteType(current - m_reduction, types, dots, m_note->IsRest());
    // No types means that nothing of the note would be left; this command shortens a note and
    // never removes it.
    if (types.GetCount() == 0)
        return;
    LVector<MVNoteType> restTypes;
    // With fill the time cut off comes back as rests, so the voice keeps its total. Without it the
    // voice gets shorter, which is what strict entry needs to bring an overfull bar down to its
    // length.
    if (m_fill) {
        MVGetRestNoteType(m_reduction, restTypes);
        if (restTypes.GetCount() == 0)
            return;
    }
    const uint64_t added = types.GetCount() - 1 + restTypes.GetCount();
    // One kept type and one rest give 2 x 0.425 = 0.85 of room. The first type counts here
    // although it adds no note, whereas added leaves it out and is 1 in this case.
    const float shift = static_cast<float>(types.GetCount() + restTypes.GetCount()) * kMVAddedNoteShift;
    for (MVNote* later = static_cast<MVNote*>(m_note->next); later; later = static_cast<MVNote*>(later->next))
        m_score->SetNotePosition(later, later->position + shift);

    // The note itself becomes the first piece, so pointers to it stay valid; only the types from
    // index 1 on need new notes.
    m_note->noteType = types[0];
    m_note->dots = dots[0];
    MVMarkNoteChanged(*m_score, *m_note, true);

    float x = m_note->position;
    // Redo attaches the notes of the first run again instead of making others, so pointers taken
    // to them in between still fit. With the note at 1.0, the pieces go to 1.1, 1.2 and so on,
    // split notes before rests.
    if (m_made) {
        for (MVAutoFormatNoteData& record : m_splitNotes)
            Place(record, x += kMVAddedNoteGap);
        for (MVAutoFormatNoteData& record : m_rests)
            Place(record, x += kMVAddedNoteGap);
    } else {
        m_made = true;
        for (uint64_t i = 1; i < types.GetCount(); ++i)
            if (!MakeNote(types[i], dots[i], m_note->IsRest(), x += kMVAddedNoteGap, m_splitNotes))
                break;
        for (const MVNoteType type : restTypes)
            if (!MakeNote(type, 0, true, x += kMVAddedNoteGap, m_rests))
                break;
    }

    // The bar is only ever widened here. The spacing comes after it because it reads the body
    // width.
    const float minimum = m_score->GetMinimumBodyWidth(*m_bar);
    if (m_bar->bodyWidth < minimum)
        m_score->SetBarBodyWidth(m_bar, minimum);
    MVRespaceBar(*m_score, m_bar);

    // The last added piece is the new end for tuplets that ended at the shortened note: the last
    // rest if there are any with fill, otherwise the last split note.
    MVNote* last = nullptr;
    if (m_fill && m_rests.GetCount())
        last = m_rests[m_rests.GetCount() - 1].note;
    else if (m_splitNotes.GetCount())
        last = m_splitNotes[m_splitNotes.GetCount() - 1].note;
    m_tuplets.SetCount(0);
    if (added && last && last->voice) {
        LVector<MVTuplet*> ending;
        m_score->GetTupletHierarchy(*m_note, ending, false);
        // Outermost first: an inner tuplet is attached inside its parent.
        for (uint64_t i = ending.GetCount(); i-- > 0;) {
            MVTuplet* tuplet = ending[i];
            MVNote* first = tuplet->first;
            // A tuplet that is its own parent is an outermost one, which AttachTuplet is told with
            // null. Parent and first note are read while the tuplet is still attached.
            MVTuplet* parent = tuplet->parent == tuplet ? nullptr : tuplet->parent;
            m_score->DetachTuplet(tuplet);
            m_score->AttachTuplet(tuplet, first, last, parent);
            m_tuplets.Add(tuplet);
        }
    }
    // From here on the score owns the pieces, and the destructor must not free them.
    m_done = true;
}

// The tuplets return to the original note before the pieces leave the voice; otherwise a tuplet
// would end at a note that is out of the score. The pieces stay in their records for redo.
void MVReduceDurationCommand::Undo()
{
    if (!m_note || !m_bar)
        return;
    for (uint64_t i = m_tuplets.GetCount(); i-- > 0;) {
        MVTuplet* tuplet = m_tuplets[i];
        MVNote* first = tuplet->first;
        MVTuplet* parent = tuplet->parent == tuplet ? nullptr : tuplet->parent;
        m_score->DetachTuplet(tuplet);
        m_score->AttachTuplet(tuplet, first, m_note, parent);
    }
    m_tuplets.SetCount(0);
    for (MVAutoFormatNoteData& record : m_rests)
        MVTakeOut(*m_score, record);
    for (MVAutoFormatNoteData& record : m_splitNotes)
        MVTakeOut(*m_score, record);
    m_note->noteType = m_formerType;
    m_note->dots = m_formerDots;
    MVMarkNoteChanged(*m_score, *m_note, true);
    // Positions go back first and the voices are sorted by them afterwards. Respacing instead
    // would lose places the user had chosen by hand.
    MVRestoreNotePlaces(m_places);
    MVSortBarVoices(*m_bar);
    if (m_saved) {
        // The smaller of the two counts limits the loop, so neither the saved layouts nor the
        // bar's cells are read past their end.
        for (uint32_t s = 0; s < m_saved->layoutCount && s < m_bar->cellCount; ++s)
            if (MVCell* cell = m_bar->GetCell(s))
                m_score->RestoreCellLayout(*cell, m_saved->layouts[s]);
        const float width = m_saved->bodyWidth;
        m_saved->FreeLayout();
        m_score->SetBarBodyWidth(m_bar, width);
    }
    m_done = false;
}

// --- Notes into rests and back -------------------------------------------------------------

namespace {

// Staff position of a stave's middle line.
int32_t MVMiddleStaffPosition(const MVStave* stave)
{
    // Anything but a tablature, and also a missing stave, gets position 4. For tablature the
    // result depends on the line count and is brought down to an even number: 7 lines give 5 + 2 =
    // 7, then 6; 6 lines give 4; 4 lines give 2. Fewer than two lines give 0.
    if (!stave || stave->staffType != MVStaffTypeTablature)
        return 4;
    const int32_t n = static_cast<int32_t>(stave->lineCount);
    if (n < 2)
        return 0;
    const int32_t b = n - 2 + 2 * (n % 2);
    return b - (b % 2);
}

} // namespace

MVSetRestCommand::MVSetRestCommand(MVScore* score, MVPitch* pitch, bool toRest, bool placeOrRestoreStep)
    : m_score(score), m_pitch(pitch), m_toRest(toRest), m_handleAttachments(toRest),
      m_placeOrRestoreStep(placeOrRestoreStep)
{
    if (!pitch)
        return;
    m_tie = pitch->Marks().tie;
    // Arpeggio and step are noted now because the change to a rest takes them from the note. For a
    // pitch already on a rest there is nothing to remember.
    if (toRest && pitch->note && !pitch->note->IsRest()) {
        const MVArpeggioMark* arpeggio = pitch->note->Marks().arpeggio;
        m_arpeggio = arpeggio ? arpeggio->type : MVArpeggioNone;
        m_step = pitch->step;
    }
}

// Frees what the score does not hold: slide marks not handed back, a tie taken off by Flip, and
// held pitches without a note. Pitches that are back on a note belong to the score.
MVSetRestCommand::~MVSetRestCommand()
{
    delete m_slideIn;
    delete m_slideOut;
    if (m_tieHeld)
        m_score->DestroyTie(m_tie);
    for (MVPitch* pitch : m_heldPitches)
        if (pitch && !pitch->note)
            m_score->DestroyPitch(pitch);
}

const char* MVSetRestCommand::GetName() const
{
    return m_toRest ? "Change note to rest" : "Change rest to note";
}

void MVSetRestCommand::Flip()
{
    if (!m_score || !m_pitch || !m_pitch->note)
        return;
    MVBaseNote* note = m_pitch->note;
    // The direction comes from the note as it is now, not from m_toRest, so execute, undo and redo
    // can share this method.
    const bool wasRest = note->IsRest();
    const bool makesRest = !wasRest;

    // Set only for a command built to make a rest. A command that turns a rest into a note leaves
    // ties, marks and connections alone in both directions.
    if (m_handleAttachments) {
        if (m_tie) {
            // The tie changes owner here. m_tieHeld records who has it, so it is neither attached
            // twice nor freed while the pitch still uses it.
            if (makesRest && m_pitch->Marks().tie == m_tie) {
                m_score->SetPitchTie(m_pitch, nullptr);
                m_tieHeld = true;
            } else if (!makesRest && m_tieHeld) {
                m_score->SetPitchTie(m_pitch, m_tie);
                m_tieHeld = false;
            }
            m_score->bLayoutDirty = true;
        }
        // This has to happen before SetRest, while the note still has all its pitches: the loop
        // asks each of them for its connections. The lists keep both ends of a connection, as undo
        // needs the pitches to join again.
        if (makesRest) {
            if (note->Marks().arpeggio)
                m_score->SetNoteMark(note, MVArpeggioNone);
            m_slideIn = m_score->DetachSlideInMark(note);
            m_slideOut = m_score->DetachSlideOutMark(note);
            m_glissandi.SetCount(0);
            m_shiftSlides.SetCount(0);
            m_stringArticulations.SetCount(0);
            for (uint64_t i = 0; i < note->pitches.GetCount(); ++i) {
                MVPitch* pitch = note->pitches[i];
                m_score->DetachRelatedGlissandoToPitch(pitch, m_glissandi);
                m_score->DetachRelatedShiftSlideToPitch(pitch, m_shiftSlides);
                m_score->DetachRelatedStringArticulationToPitch(pitch, m_stringArticulations);
            }
        }
    }

    m_score->SetRest(m_pitch, m_heldPitches, makesRest);

    // The way back runs after SetRest, since marks and connections need the note and its pitches
    // restored first.
    if (m_handleAttachments && !makesRest) {
        if (m_arpeggio != MVArpeggioNone || note->Marks().arpeggio)
            m_score->SetNoteMark(note, m_arpeggio);
        // The pointer is cleared only when the score took the mark. A refused one stays with the
        // command and is freed by its destructor.
        if (m_slideIn && m_score->AttachNoteMark(note, m_slideIn))
            m_slideIn = nullptr;
        if (m_slideOut && m_score->AttachNoteMark(note, m_slideOut))
            m_slideOut = nullptr;
        // Entries without a connection or without one of the ends are skipped. What an attach call
        // returns is deleted here, and for null that does nothing.
        for (const auto& a : m_glissandi)
            if (a.connection && a.start && a.end)
                delete m_score->AttachGlissando(a.connection, a.start, a.end);
        for (const auto& a : m_shiftSlides)
            if (a.connection && a.start && a.end)
                delete m_score->AttachShiftSlide(a.connection, a.start, a.end);
        for (const auto& a : m_stringArticulations)
            if (a.connection && a.start && a.end)
                delete m_score->AttachStringArticulation(a.connection, a.start, a.end);
        m_glissandi.SetCount(0);
        m_shiftSlides.SetCount(0);
        m_stringArticulations.SetCount(0);
        m_score->bLayoutDirty = true;
        // Steps run from 0 to 74, the range PlaceRest keeps to as well; a larger value is not
        // written to the pitch.
        if (m_placeOrRestoreStep && m_step < 75)
            m_score->SetPitchValue(m_pitch, m_step);
    }
    if (makesRest && m_placeOrRestoreStep)
        PlaceRest();
    // Holds the direction of the next flip, which GetName reads: after a note has become a rest it
    // is false.
    m_toRest = wasRest;
}

// Puts the rest on the middle line of its stave, converted to a step with the offset of the cell's
// clef. Without a cell the middle is 4 and the offset 0, so the step is 4 - 0 + 35 = 39.
void MVSetRestCommand::PlaceRest()
{
    MVCell* cell = m_pitch->note->GetCell();
    const MVStave* stave = cell ? cell->stave : nullptr;
    const int32_t middle = MVMiddleStaffPosition(stave);
    const int32_t offset = cell ? MVClefStepOffset(cell->clef) : 0;
    int32_t step = middle - offset + 35;
    if (step < 0)
        step = 0;
    if (step > 74)
        step = 74;
    m_score->SetPitchValue(m_pitch, static_cast<uint32_t>(step));
    // Written after SetPitchValue, so these positions are the ones that stand.
    m_pitch->staffPosition = middle;
    m_pitch->tabPosition = -1;
}

// --- Tuplet ends -----------------------------------------------------------------------------

MVSetTupletNoteCommand::MVSetTupletNoteCommand(MVScore* score, MVTuplet* tuplet, MVNote* note, bool firstNote)
    : m_score(score), m_tuplet(tuplet), m_note(note), m_firstNote(firstNote)
{
}

// Moves one end of the tuplet to m_note and keeps the former end note in m_note, ready for the way
// back. The other end and the parent are read before the tuplet is detached and passed on
// unchanged.
void MVSetTupletNoteCommand::Flip()
{
    if (!m_score || !m_note || !m_tuplet || !m_tuplet->first || !m_tuplet->last)
        return;
    MVTuplet* parent = m_tuplet->parent == m_tuplet ? nullptr : m_tuplet->parent;
    MVNote* first = m_tuplet->first;
    MVNote* last = m_tuplet->last;
    m_score->DetachTuplet(m_tuplet);
    if (m_firstNote) {
        m_score->AttachTuplet(m_tuplet, m_note, last, parent);
        m_note = first;
    } else {
        m_score->AttachTuplet(m_tuplet, first, m_note, parent);
        m_note = last;
    }
}

// --- Filling bars with rests ----------------------------------------------------------------

MVFillWithRestsCommand::MVFillWithRestsCommand(MVScore& score, unsigned firstBar, unsigned barCount)
    : m_score(&score), m_firstBar(firstBar), m_barCount(barCount)
{
}

// Rests in a voice belong to the score. After Undo they have none, and each is freed with the
// pitch that was taken off it.
MVFillWithRestsCommand::~MVFillWithRestsCommand()
{
    if (m_done)
        return;
    for (Rest& r : m_rests) {
        if (r.rest && !r.rest->voice) {
            if (r.pitch && !r.pitch->note)
                m_score->DestroyPitch(r.pitch);
            m_score->DestroyNote(r.rest);
        }
    }
}

MVCommand* MVFillWithRestsCommandExecution(MVScore& score, unsigned firstBar, unsigned barCount)
{
    return new (std::nothrow) MVFillWithRestsCommand(score, firstBar, barCount);
}

// The first run finds the gaps and makes the rests; later runs only attach those same rests again,
// at the positions they kept. Bars are not measured a second time.
void MVFillWithRestsCommand::Execute()
{
    if (m_made) {
        for (Rest& r : m_rests) {
            if (!r.rest || r.rest->voice || !r.voice)
                continue;
            if (r.pitch && !r.pitch->note)
                m_score->AttachPitch(r.pitch, r.rest);
            m_score->AttachNote(r.rest, r.voice);
        }
        m_done = true;
        return;
    }
    m_made = true;
    // Added in 64 bits, so that a very large bar count cannot wrap round to a small end; the
    // score's own bar count still limits the loop.
    const uint64_t end = static_cast<uint64_t>(m_firstBar) + m_barCount;
    for (uint64_t b = m_firstBar; b < end && b < m_score->barCount; ++b) {
        MVBar* bar = m_score->bars[b];
        if (!bar)
            continue;
        const uint32_t length = MVBarLength(*bar);
        for (uint32_t s = 0; s < bar->cellCount; ++s) {
            MVCell* cell = bar->GetCell(s);
            if (!cell)
                continue;
            for (MVVoice& voice : cell->voices) {
                MVNote* last = voice.notes.GetHead();
                while (last && last->next)
                    last = static_cast<MVNote*>(last->next);
                // An empty voice is left empty: only voices that already contain something are
                // filled up.
                if (!last || m_score->IsVoiceFull(&voice))
                    continue;
                const float total = m_score->GetTotalNoteTime(&voice);
                if (!(total < static_cast<float>(length)))
                    continue;
                // The fraction is dropped: a length of 1000 and a total of 749.5 give 250. A gap
                // within kMVFullVoiceSlack counts as full.
                const uint32_t missing = static_cast<uint32_t>(static_cast<float>(length) - total);
                if (missing <= kMVFullVoiceSlack)
                    continue;
                LVector<MVNoteType> types;
                MVGetRestNoteType(missing, types);
                // Rests follow the last note at steps of 0.1: after a note at 2.0 they stand at
                // 2.1 and 2.2.
                float x = last->position;
                for (const MVNoteType type : types) {
                    MVNote* rest = MVScore::CreateRest();
                    if (!rest)
                        break;
                    rest->noteType = type;
                    rest->position = x += kMVAddedNoteGap;
                    Rest record{rest, rest->pitches.GetCount() ? rest->pitches[0] : nullptr, &voice};
                    // Recorded before it is attached, so the voice never gets a rest that Undo
                    // does not know of.
                    if (!m_rests.Add(record)) {
                        delete rest;
                        break;
                    }
                    m_score->AttachNote(rest, &voice);
                }
            }
        }
    }
    m_done = true;
}

void MVFillWithRestsCommand::Undo()
{
    for (Rest& r : m_rests) {
        if (!r.rest || !r.rest->voice)
            continue;
        // The pitch comes off the rest but stays in the record, from where redo attaches it again.
        if (r.pitch && r.pitch->note == r.rest)
            m_score->DetachPitch(r.pitch);
        r.rest->tuplet = nullptr;
        m_score->_DetachNote(r.rest);
    }
    m_done = false;
}

// --- Rests giving way to an entered note ---------------------------------------------------

namespace {

// A note this close after a rest was put on the rest, not inside its time.
constexpr float kMVGiveWayOnRest = 0.325f;

// Rounded note by note, so a sum can be slightly off: three notes of 85.33 add up to 255, not 256.
// The callers therefore treat differences up to kMVFullVoiceSlack as none.
int64_t MVGiveWayTime(const MVNote& note)
{
    return std::lround(MVComputeActualNoteTimeFloat(&note));
}

// A rest that can go without loosening anything a tuplet holds.
bool MVGiveWayRest(const MVNote& note)
{
    return note.IsRest() && !note.tuplet && note.GetNoteClassType() == MVNoteClassNote;
}

// Deletes the rest at once and keeps the finished command in the group for undo. False means that
// the rest is still in the score.
bool MVGiveWayDelete(MVScore& score, MVGroupCommand& group, MVNote& rest)
{
    MVCommand* command = MVDeleteNoteExecution(score, rest);
    if (!command)
        return false;
    command->Execute();
    if (group.Add(command) == MVGroupCommand::kNotAdded) {
        // Undone before it is deleted, because nobody could bring the rest back once the command
        // is gone.
        command->Undo();
        delete command;
        return false;
    }
    return true;
}

// Rests for the time, shortest first, from x on towards end; hidden ones
// where the rests they stand for were all hidden.
void MVGiveWayRests(MVScore& score, MVGroupCommand& group, MVVoice& voice, uint32_t time, float x, float end,
                    bool hidden)
{
    LVector<MVNoteType> types;
    MVGetRestNoteType(time, types);
    const uint64_t n = types.GetCount();
    // Spaces n rests evenly with a free step at both ends: from 1.0 to 4.0 two rests get a step of
    // 1.0 and stand at 2.0 and 3.0. When end is not beyond x, they follow at 0.1 each.
    const float step = end > x ? (end - x) / static_cast<float>(n + 1) : kMVAddedNoteGap;
    for (uint64_t i = 0; i < n; ++i) {
        MVNote* rest = MVScore::CreateRest();
        if (!rest)
            return;
        rest->noteType = types[i];
        rest->bInvisible = hidden;
        score.SetNotePosition(rest, x + step * static_cast<float>(i + 1));
        score.AttachNote(rest, &voice);
        voice.MarkChanged();
        // The rest is in the score already, so the command only records the insertion. If it
        // cannot be kept, this rest is removed again, while those added before it stay in the
        // group.
        MVCommand* command = rest->pitches.GetCount() ? MVInsertPitchUndo(&score, rest->pitches[0]) : nullptr;
        if (!command || group.Add(command) == MVGroupCommand::kNotAdded) {
            delete command;
            score._DetachNote(rest);
            score.DestroyNote(rest);
            return;
        }
    }
}

} // namespace

// Makes room for a note that is already in the voice. A whole-bar rest is replaced by rests for
// the remaining time; otherwise an overfull voice loses time from a rest the note was entered
// inside, or from the rests around it. A voice that these rests cannot bring down to its length
// stays overfull.
MVCommand* MVRestsGiveWayExecution(MVScore& score, MVNote& note)
{
    MVVoice* voice = note.voice;
    MVBar* bar = voice && voice->cell ? voice->cell->bar : nullptr;
    if (!bar || bar->timeSignature.form == MVTimeFree || note.GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    const int64_t length = MVBarLength(*bar);
    if (length <= 0)
        return nullptr;
    auto* group = new (std::nothrow) MVGroupCommand("Insert Pitch");
    if (!group)
        return nullptr;

    // A whole-bar rest says the bar is empty: the note takes its place.
    bool barRest = false;
    bool hidden = true;
    // The next note is read before n can be deleted. Hidden stays true only while every rest
    // removed was invisible, so one visible rest makes the rests that replace them visible.
    for (MVNote* n = voice->notes.GetHead(); n;) {
        MVNote* next = static_cast<MVNote*>(n->next);
        const bool invisible = n->IsInvisibleRest();
        if (n != &note && MVIsWholeBarRest(*n) && MVGiveWayRest(*n) && MVGiveWayDelete(score, *group, *n)) {
            barRest = true;
            hidden = hidden && invisible;
        }
        n = next;
    }
    int64_t total = 0;
    for (const MVNote* n = voice->notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        total += MVGiveWayTime(*n);

    LVector<MVNote*> order;
    for (MVNote* n = voice->notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        order.Add(n);
    // If the note is not found, at equals the count, and the branches for an overfull voice are
    // then skipped.
    uint64_t at = 0;
    while (at < order.GetCount() && order[at] != &note)
        ++at;
    const float end = bar->bodyWidth + bar->extraWidth - kMVAddedNoteGap;
    if (barRest) {
        const MVNote* last = order.GetCount() ? order[order.GetCount() - 1] : nullptr;
        // A bar of 1000 with a note of 250 gets rests for 750, placed between the last note and
        // the end of the bar.
        if (length - total > int64_t(kMVFullVoiceSlack) && last)
            MVGiveWayRests(score, *group, *voice, static_cast<uint32_t>(length - total), last->position, end,
                           hidden);
    } else if (total - length > int64_t(kMVFullVoiceSlack) && at < order.GetCount() && at > 0 &&
               MVGiveWayRest(*order[at - 1]) && MVGiveWayTime(*order[at - 1]) > total - length &&
               note.position - order[at - 1]->position > kMVGiveWayOnRest) {
        // Entered inside a rest's time, away from the rest itself: the rest
        // gives the end of its time, and what it keeps stays before the
        // note, so that the note sounds where it was put and nothing later
        // moves.
        MVNote& rest = *order[at - 1];
        // A rest of 500 in a voice that is 200 too long keeps 300. Rests for that time stand
        // before the note: with the old rest at 1.0 and the note at 2.0, a single one goes from
        // 0.9 by a step of 0.55 to 1.45.
        const int64_t kept = MVGiveWayTime(rest) - (total - length);
        const bool invisible = rest.IsInvisibleRest();
        const float from = rest.position;
        if (MVGiveWayDelete(score, *group, rest) && kept > int64_t(kMVFullVoiceSlack))
            MVGiveWayRests(score, *group, *voice, static_cast<uint32_t>(kept), from - kMVAddedNoteGap, note.position,
                           invisible);
    } else if (total - length > int64_t(kMVFullVoiceSlack) && at < order.GetCount()) {
        // Searching after the note passes over notes that cannot give way, while searching before
        // it stops at the first of them. A rest counts towards freed only when it was stored in
        // taken, as only those are deleted.
        const int64_t excess = total - length;
        // The rests that cover the excess, nearest the note first.
        LVector<MVNote*> taken;
        int64_t freed = 0;
        for (uint64_t i = at + 1; i < order.GetCount() && freed < excess; ++i)
            if (MVGiveWayRest(*order[i]) && taken.Add(order[i]))
                freed += MVGiveWayTime(*order[i]);
        // Before the note only the rests right before it: one further back
        // would pull the notes between it and the new note earlier.
        for (uint64_t i = at; i-- > 0 && freed < excess && MVGiveWayRest(*order[i]);)
            if (taken.Add(order[i]))
                freed += MVGiveWayTime(*order[i]);
        // All or nothing: when the rests cannot cover the excess, none is removed.
        if (freed >= excess) {
            MVNote* farthest = taken[taken.GetCount() - 1];
            // The position and the next remaining note are read before the deletion, which takes
            // the rests out of the voice.
            const float x = farthest->position;
            // The first note that stays after the farthest rest.
            MVNote* after = static_cast<MVNote*>(farthest->next);
            for (bool gone = true; after && gone;) {
                gone = false;
                for (const MVNote* rest : taken)
                    gone = gone || rest == after;
                if (gone)
                    after = static_cast<MVNote*>(after->next);
            }
            for (MVNote* rest : taken) {
                hidden = hidden && rest->IsInvisibleRest();
                MVGiveWayDelete(score, *group, *rest);
            }
            // Only the last rest taken can overshoot, as the search ends once the excess is
            // covered. With an excess of 300 and rests of 250 and 100, 50 units return as rests
            // near that last one.
            if (freed - excess > int64_t(kMVFullVoiceSlack)) {
                const float limit = after ? after->position : end;
                MVGiveWayRests(score, *group, *voice, static_cast<uint32_t>(freed - excess), x - kMVAddedNoteGap,
                               limit > x ? limit : x + kMVAddedNoteGap, hidden);
            }
        }
    }
    // An empty group would be an undo step without effect.
    if (group->GetCount() == 0) {
        delete group;
        return nullptr;
    }
    voice->MarkChanged();
    return group;
}

// Returns a command still to be executed, unlike the functions that make rests give way. Notes,
// and rests without a special case, simply get the new type.
MVCommand* MVChangeDurationExecution(MVScore* score, MVBaseNote* note, MVNoteType type)
{
    if (!score || !note)
        return nullptr;
    MVVoice* voice = note->GetVoice();
    if (note->GetNoteClassType() == MVNoteClassNote && voice && voice->cell && voice->cell->bar &&
        note->IsRest()) {
        MVNote& rest = static_cast<MVNote&>(*note);
        const bool alone = score->IsFullRest(voice);
        // A rest with other notes in its voice is not made a whole rest; null tells the caller
        // that nothing is to be done.
        if (type == MVNoteTypeWhole && !alone && (voice->notes.GetHead() != &rest || rest.next))
            return nullptr;
        const uint32_t length = MVBarLength(*voice->cell->bar);
        const uint32_t wanted = MVNominalNoteTime(type, 0);
        // A rest that fills the bar alone is split instead of retyped: in a bar of 1000, asking
        // for 250 reduces it by 750, and rests take over that time. The voice stays full.
        if (alone && !rest.tuplet && voice->cell->bar->timeSignature.form != MVTimeFree && wanted < length)
            return MVReduceDurationExecution(*score, rest, true, length - wanted, true);
    }
    return new (std::nothrow) MVSetDurationCommand(score, note, type);
}

// A whole-bar rest alone in its voice is the normal case and does not count; a voice needs at
// least two entries to be looked at.
bool MVCellHasBarRestBesideNotes(const MVCell& cell)
{
    for (const MVVoice& voice : cell.voices) {
        const MVNote* first = voice.notes.GetHead();
        if (!first || !first->next)
            continue;
        for (const MVNote* n = first; n; n = static_cast<const MVNote*>(n->next))
            if (MVIsWholeBarRest(*n))
                return true;
    }
    return false;
}

// The first run looks for voices where a whole-bar rest stands beside notes and lets it give way;
// the changes are then done already and are only collected. Redo executes the collected group, or
// does nothing when none was made.
void MVBarRestsGiveWayCommand::Execute()
{
    if (m_made) {
        if (m_done)
            m_done->Execute();
        return;
    }
    m_made = true;
    if (!m_score || !m_cell)
        return;
    for (MVVoice& voice : m_cell->voices) {
        if (!voice.notes.GetHead() || !voice.notes.GetHead()->next)
            continue;
        MVNote* entered = nullptr;
        bool barRest = false;
        for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
            if (MVIsWholeBarRest(*n))
                barRest = true;
            else if (!entered)
                entered = n;
        }
        if (!barRest || !entered)
            continue;
        // The first entry that is no whole-bar rest stands for the entered note. One call per
        // voice is enough, since it removes the bar rests of the whole voice that can go.
        MVCommand* change = MVRestsGiveWayExecution(*m_score, *entered);
        if (!change)
            continue;
        if (!m_done)
            m_done = new (std::nothrow) MVGroupCommand("Insert Pitch");
        // A change that cannot be kept for undo is taken back at once.
        if (!m_done || m_done->Add(change) == MVGroupCommand::kNotAdded) {
            change->Undo();
            delete change;
        }
    }
}

void MVBarRestsGiveWayCommand::Undo()
{
    if (m_done)
        m_done->Undo();
}

// In strict mode the only pitch of a note in a voice becomes a rest, so the time of the note stays
// filled. A chord merely loses the pitch, and rests and other note classes are deleted as usual.
MVCommand* MVDeletePitchKeepingTimeExecution(MVScore* score, MVPitch* pitch)
{
    if (!score || !pitch || !pitch->note)
        return nullptr;
    const MVBaseNote& note = *pitch->note;
    if (score->bStrictMode && note.GetNoteClassType() == MVNoteClassNote && !note.IsRest() &&
        note.pitches.GetCount() == 1 && note.GetVoice())
        return new (std::nothrow) MVSetRestCommand(score, pitch, true, true);
    return MVDeletePitchExecution(score, pitch);
}

namespace {

// Runs the command and keeps it in the group; false when it could not be
// kept (then it is taken back).
bool MVStrictRun(MVGroupCommand& group, MVCommand* command)
{
    if (!command)
        return false;
    command->Execute();
    if (group.Add(command) == MVGroupCommand::kNotAdded) {
        command->Undo();
        delete command;
        return false;
    }
    return true;
}

// Group members that were made done (rests giving way): kept as they are.
bool MVStrictKeep(MVGroupCommand& group, MVCommand* done)
{
    if (!done)
        return false;
    if (group.Add(done) == MVGroupCommand::kNotAdded) {
        done->Undo();
        delete done;
        return false;
    }
    return true;
}

int64_t MVStrictVoiceTime(const MVVoice& voice)
{
    int64_t total = 0;
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        total += MVGiveWayTime(*n);
    return total;
}

// The continuation of source at the start of the voice: time units as tied
// notes with the source's pitches; the last one made, or null.
MVNote* MVStrictContinue(MVScore& score, MVGroupCommand& group, const MVNote& source, MVVoice& voice, uint32_t time,
                         bool tied)
{
    LVector<MVNoteType> types;
    LVector<uint32_t> dots;
    MVGetNoteType(time, types, dots, false);
    MVNote* last = nullptr;
    // Without tied, the first piece gets no tie from the source, because the source is about to be
    // deleted; the pieces are still tied to one another. A pitch that has a tie already keeps it.
    const MVNote* from = tied ? &source : nullptr;
    for (uint64_t i = 0; i < types.GetCount(); ++i) {
        // The piece before ties into this one.
        if (from)
            for (MVPitch* p : from->pitches)
                if (p && !p->Marks().tie)
                    MVStrictRun(group, MVAddTieExecution(&score, p));
        MVNote* note = MVScore::CreateNote();
        if (!note)
            return last;
        note->noteType = types[i];
        note->dots = i < dots.GetCount() ? dots[i] : 0;
        note->beamBreak = source.beamBreak;
        // The pieces start at 0.3 and go on at 0.4 and 0.5, near the start of the bar.
        score.SetNotePosition(note, 0.3f + 0.1f * static_cast<float>(i));
        score.AttachNote(note, &voice);
        bool any = false;
        for (const MVPitch* p : source.pitches) {
            if (!p)
                continue;
            MVPitch* copy = MVScore::CreatePitch(p->step, p->accidental, p->velocity);
            if (!copy)
                continue;
            copy->tabPosition = p->tabPosition;
            score.AttachPitch(copy, note);
            // The call stands before the "or", so each copied pitch is recorded even when an
            // earlier one was already kept.
            any = MVStrictKeep(group, MVInsertPitchUndo(&score, copy)) || any;
        }
        // A note without a single recorded pitch could not be undone. It may have left the voice
        // already when its insertions were taken back, hence the test before detaching.
        if (!any) {
            if (note->voice)
                score._DetachNote(note);
            score.DestroyNote(note);
            return last;
        }
        voice.MarkChanged();
        last = note;
        from = note;
    }
    return last;
}

} // namespace

// Keeps bars at their length after a note was entered. In each pass the notes behind it give up
// time first, and what still does not fit moves on to the same voice of the next bar, where the
// next pass goes on with the last piece made. The work ends when a bar fits, or when a step cannot
// be done or kept; the steps before it stay in the group.
MVCommand* MVStrictEntryExecution(MVScore& score, MVNote& note)
{
    MVVoice* voice = note.voice;
    MVBar* bar = voice && voice->cell ? voice->cell->bar : nullptr;
    if (!bar || !voice->cell->stave || note.GetNoteClassType() != MVNoteClassNote || note.IsRest())
        return nullptr;
    auto* group = new (std::nothrow) MVGroupCommand("Insert Pitch");
    if (!group)
        return nullptr;
    const uint32_t stave = voice->cell->stave->index;
    // The distance from the cell's first voice is the voice number, used to find the matching
    // voice in later bars.
    const uint64_t voiceNumber = uint64_t(voice - &voice->cell->voices[0]);
    MVNote* current = &note;
    // Each pass ends a bar; a note can reach over only so many.
    for (uint32_t pass = 0; pass < 64 && current && voice && bar; ++pass) {
        if (bar->timeSignature.form == MVTimeFree)
            break;
        const int64_t length = MVBarLength(*bar);
        int64_t excess = MVStrictVoiceTime(*voice) - length;
        if (length <= 0 || excess <= int64_t(kMVFullVoiceSlack))
            break;
        // What follows gives up the time, nearest first.
        for (MVNote* n = static_cast<MVNote*>(current->next); n && excess > int64_t(kMVFullVoiceSlack);) {
            MVNote* next = static_cast<MVNote*>(n->next);
            if (n->tuplet || n->GetNoteClassType() != MVNoteClassNote)
                break;
            const int64_t t = MVGiveWayTime(*n);
            // Whole notes go while they fit into the excess, and the first longer one is only
            // shortened. With an excess of 300, a follower of 200 is deleted and the next one of
            // 400 is reduced by the remaining 100.
            if (t <= excess) {
                if (!MVGiveWayDelete(score, *group, *n))
                    break;
                excess -= t;
            } else {
                if (!MVStrictRun(*group, MVReduceDurationExecution(score, *n, false, uint32_t(excess), false)))
                    break;
                excess = 0;
            }
            n = next;
        }
        if (excess <= int64_t(kMVFullVoiceSlack))
            break;
        // The note itself crosses the bar line, or starts at it.
        const int64_t own = MVGiveWayTime(*current);
        if (current->tuplet)
            break;
        // A note of 500 with an excess of 200 crosses the line: it keeps 300, and 200 go on as a
        // tied continuation. With an excess of 500 or more nothing of it fits, so its full time
        // moves without a tie.
        const bool crosses = own > excess;
        MVNote* end = nullptr;
        if (crosses) {
            if (!MVStrictRun(*group, MVReduceDurationExecution(score, *current, false, uint32_t(excess), false)))
                break;
            // The piece at the bar line is the voice's last now.
            end = voice->notes.GetHead();
            while (end && end->next)
                end = static_cast<MVNote*>(end->next);
        } else {
            excess = own;
        }
        // Past the last bar a new one is appended, and since that is part of the group, undo
        // removes it together with the note.
        if (bar->index + 1 >= score.barCount &&
            !MVStrictRun(*group, new (std::nothrow) MVAppendBarCommand(&score, 5.2f, true)))
            break;
        MVBar* following = score.GetBar(bar->index + 1);
        MVCell* cell = following ? following->GetCell(stave) : nullptr;
        if (!cell || voiceNumber >= MVCell::kVoiceCount || (crosses && !end))
            break;
        MVVoice& target = cell->voices[voiceNumber];
        // Comes before the original is deleted, because the pitches are copied from it. If no
        // piece could be made, the original stays where it is.
        MVNote* continued = MVStrictContinue(score, *group, crosses ? *end : *current, target, uint32_t(excess), crosses);
        if (!continued)
            break;
        // Entered at the bar line: all of it goes to the next bar.
        if (!crosses && !MVGiveWayDelete(score, *group, *current))
            break;
        // A whole-bar rest or the rests there give way first.
        MVStrictKeep(*group, MVRestsGiveWayExecution(score, *continued));
        // The last piece becomes the note to check in the next bar, so a very long note is carried
        // on bar by bar.
        current = continued;
        voice = &target;
        bar = following;
    }
    if (group->GetCount() == 0) {
        delete group;
        return nullptr;
    }
    return group;
}
