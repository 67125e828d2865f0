/*
 * Makes the voices from a first bar to the end of the score hold as much time as their bars, by
 * inserting bars, carrying notes over the bar line and pulling tied notes back. The first Execute
 * saves the bars, calls AddBars, measures the voices and sends each uneven one to ReduceVoice or
 * FillVoice, which record what they add or move. Undo plays those records backwards; a later
 * Execute replays them instead of working the result out again. m_made tells the first run from a
 * redo, and m_done tells whether the added objects are in the score or are the command's to free.
 */
#include "app/commands/MVAutoFormatCommands.h"

#include <new>

#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"

namespace {

// Place of the first note put into a following bar. Later ones come kMVFormatStep apart, so 0.425,
// 0.525, 0.625; these places only fix the order until Respace computes real ones.
constexpr float kMVFormatFirstPosition = 0.425f;
constexpr float kMVFormatStep = 0.1f;
// Unit of the room CutNote opens behind a note that it splits into several.
constexpr float kMVFormatShift = 0.425f;

// Duration cut down to whole time units. Zero and negative results become 0, because converting a
// negative float to an unsigned integer is undefined.
uint32_t MVFormatNoteTime(const MVScore& score, const MVNote* note)
{
    const float d = score.ComputeNoteDuration(note);
    return d > 0 ? static_cast<uint32_t>(d) : 0;
}

// Finds the voice with the same index on the same stave in another bar. Gives null when the voice
// has no cell, the cell has no stave, or the bar has no such cell.
MVVoice* MVFormatVoiceIn(MVScore& score, uint32_t bar, const MVVoice& like)
{
    const MVCell* cell = like.cell;
    if (!cell || !cell->stave)
        return nullptr;
    MVCell* target = score.GetCell(bar, cell->stave->index);
    return target ? &target->voices[like.index] : nullptr;
}

// Reads the place of the tail note, so it relies on the voice being in order; an empty voice gives
// 0.
float MVFormatLastPosition(const MVVoice& voice)
{
    float x = 0;
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        x = n->position;
    return x;
}

// Must follow a change of type or dots made directly on the note, since a plain field write tells
// the layout nothing. A detached note has no voice to mark.
void MVFormatMarkNote(MVScore& score, MVNote* note, bool dots)
{
    if (note->voice)
        note->voice->MarkChanged();
    score.bLayoutDirty = true;
    if (dots)
        MVCommandDirtyAtNote(note->links[0], note);
}

} // namespace

// Strict mode is read here, before Execute turns it on, so that Undo can put the earlier setting
// back.
MVAutoFormatCommand::MVAutoFormatCommand(MVScore& score, unsigned firstBar, unsigned barCount, bool fillWithRests)
    : m_score(&score), m_firstBar(firstBar), m_barCount(barCount), m_fill(fillWithRests),
      m_formerStrict(score.bStrictMode)
{
}

// Returns null when memory runs out; nothing in the score changes until Execute.
MVCommand* MVAutoFormatExecution(MVScore& score, unsigned firstBar, unsigned barCount, bool fillWithRests)
{
    return new (std::nothrow) MVAutoFormatCommand(score, firstBar, barCount, fillWithRests);
}

MVAutoFormatCommand::~MVAutoFormatCommand()
{
    // While the command is done, its bars, notes and ties belong to the score. Undone, they hang
    // on nothing else and must be freed here.
    if (!m_done) {
        for (NewBars& group : m_newBars)
            for (MVBar* bar : group.bars) {
                // The bars of a group are attached and detached as one run, so one that still has
                // an index means the whole group is in the score.
                if (bar->index != kMVIndexNone)
                    break;
                m_score->DestroyBar(bar);
            }
        for (MVAutoFormatNoteData& record : m_addedNotes) {
            MVNote* note = record.note;
            if (!note || note->voice)
                continue;
            // Undo took the pitches off the note, so destroying the note alone would not reach
            // them. A pitch that still names a note is left alone.
            for (MVPitch* pitch : record.pitches)
                if (pitch && !pitch->note)
                    m_score->DestroyPitch(pitch);
            m_score->DestroyNote(note);
        }
        for (AddedTie& added : m_addedTies)
            if (added.tie && !added.tie->from)
                delete added.tie;
    }
    // The snapshots are owned in both states.
    for (MVAutoFormatBarData* saved : m_savedBars)
        delete saved;
    for (MVAutoFormatBarData* saved : m_doneBars)
        delete saved;
}

void MVAutoFormatCommand::SaveDone()
{
    // Runs after Respace, and reaches the inserted bars too because they are attached by then. A
    // bar whose snapshot cannot be stored is skipped, and RestoreDone then leaves its layout
    // alone.
    for (uint32_t b = m_firstBar; b < m_score->barCount; ++b) {
        MVBar* bar = m_score->bars[b];
        auto* saved = new (std::nothrow) MVAutoFormatBarData(bar);
        if (!saved || !m_doneBars.Add(saved)) {
            delete saved;
            continue;
        }
        saved->SaveLayout(*m_score);
        MVSaveNotePlaces(*bar, m_donePlaces);
    }
}

void MVAutoFormatCommand::RestoreDone()
{
    // The order matters: notes get their places, the voices are sorted by them, the change is
    // committed, and only then do layouts and widths return, since a layout belongs to a voice in
    // its final order.
    MVRestoreNotePlaces(m_donePlaces);
    for (MVAutoFormatBarData* saved : m_doneBars)
        if (MVBar* bar = saved->bar)
            MVSortBarVoices(*bar);
    m_score->bLayoutDirty = true;
    m_score->CommitChange();
    for (MVAutoFormatBarData* saved : m_doneBars) {
        MVBar* bar = saved->bar;
        if (!bar)
            continue;
        // Bounded by both counts, in case the bar now has a different number of cells than when it
        // was saved.
        for (uint32_t s = 0; s < saved->layoutCount && s < bar->cellCount; ++s)
            if (MVCell* cell = bar->GetCell(s))
                m_score->RestoreCellLayout(*cell, saved->layouts[s]);
        m_score->SetBarBodyWidth(bar, saved->bodyWidth);
        MVCommandBarChanged(bar);
    }
    m_score->bLayoutDirty = true;
}

// --- Records -----------------------------------------------------------------------------

void MVAutoFormatCommand::RecordAdded(MVNote* note)
{
    // The callers attach the note first. Once Undo has detached it, this list is the command's
    // only hold on the note.
    MVAutoFormatNoteData record;
    record.Save(note, true);
    m_addedNotes.Add(record);
}

// Must be called before the note is cut or moved, as the record is the state it will return to. A
// note carried on from bar to bar gets one record for each move.
void MVAutoFormatCommand::RecordMoved(MVNote* note)
{
    MVAutoFormatNoteData record;
    record.Save(note, false);
    m_movedNotes.Add(record);
}

// Each record swaps with the note's present state. With records "bar 1" and "bar 2" for a note now
// in bar 3, going backwards puts it in bar 2, then bar 1, and leaves the records as "bar 2" and
// "bar 3", so going forwards replays both steps.
void MVAutoFormatCommand::MoveNotes(bool backwards)
{
    const uint64_t n = m_movedNotes.GetCount();
    for (uint64_t k = 0; k < n; ++k) {
        MVAutoFormatNoteData& record = m_movedNotes[backwards ? n - 1 - k : k];
        MVNote* note = record.note;
        if (!note || !note->voice)
            continue;
        // Copied out first, because the Save below overwrites the record with the state being
        // left.
        const MVNoteType type = record.noteType;
        const uint32_t dots = record.dots;
        const float position = record.barPosition;
        MVVoice* voice = record.voice;
        record.Save(note, false);
        // MoveNote takes a distance, not a place: from 0.525 to 3.0 it is given 2.475.
        // SetNotePosition takes the place itself.
        if (voice && voice != note->voice)
            m_score->MoveNote(note, voice, position - note->position);
        else
            m_score->SetNotePosition(note, position);
        // Cuts change type and dots without moving the note, so these are compared separately from
        // the place.
        if (note->noteType != type || note->dots != dots) {
            const bool dotsChanged = note->dots != dots;
            note->noteType = type;
            note->dots = dots;
            MVFormatMarkNote(*m_score, note, dotsChanged);
        }
    }
}

// --- Pieces of notes ------------------------------------------------------------------------

MVNote* MVAutoFormatCommand::MakePart(const MVNote* source, MVNoteType type, uint32_t dots, bool copyPitches)
{
    // The new note comes back detached and without a place; the caller positions, attaches and
    // records it. Null means that it could not be made.
    MVNote* note = nullptr;
    if (source->IsRest()) {
        // The rest keeps the height of the source, read from its first pitch, which must therefore
        // exist. It gets no dots, whatever was asked for.
        note = MVScore::CreateRest(source->pitches[0]->step);
        dots = 0;
    } else {
        note = MVScore::CreateNote();
        if (note && copyPitches)
            m_score->AddPitch(note, source);
    }
    if (!note)
        return nullptr;
    note->noteType = type;
    note->dots = dots;
    return note;
}

void MVAutoFormatCommand::AddTies(MVNote* note, bool record)
{
    // Pitches that carry a tie already keep it, so calling this twice on a note adds nothing.
    for (MVPitch* pitch : note->pitches) {
        if (!pitch || pitch->Marks().tie)
            continue;
        MVTie* tie = m_score->CreateTie();
        if (!tie)
            continue;
        m_score->SetPitchTie(pitch, tie);
        // The pitch may not have taken the tie; then it still belongs to this method and is
        // deleted here.
        if (pitch->Marks().tie != tie) {
            delete tie;
            continue;
        }
        m_score->bLayoutDirty = true;
        // Ties put on a source note are recorded, since the note may outlive Undo and must lose
        // them again. Callers pass false for new parts, which leave the voice as whole notes.
        if (record)
            m_addedTies.Add(AddedTie{pitch, tie});
    }
}

// Shortens the note in place to the given time. A time that no single value can express becomes
// several: the first stays on the note, the others follow it as new notes in the same voice.
void MVAutoFormatCommand::CutNote(MVNote* note, uint32_t time)
{
    LVector<MVNoteType> types;
    LVector<uint32_t> dots;
    MVGetNoteType(time, types, dots, note->IsRest());
    // No value fits the time, so the note stays as it is.
    if (types.GetCount() == 0)
        return;
    if (types.GetCount() > 1) {
        // Makes room for the parts before the next note. With two values the shift is 3 * 0.425 =
        // 1.275: a note at 2.0 gets its part at 2.1, while a next note at 2.3 goes to 3.575. All
        // later notes shift alike, so their order holds.
        const float shift = static_cast<float>(types.GetCount() + 1) * kMVFormatShift;
        for (MVNote* later = static_cast<MVNote*>(note->next); later; later = static_cast<MVNote*>(later->next))
            later->position += shift;
    }
    note->noteType = types[0];
    note->dots = dots[0];
    MVFormatMarkNote(*m_score, note, true);
    float x = note->position;
    MVVoice* voice = note->voice;
    for (uint64_t i = 1; i < types.GetCount(); ++i) {
        MVNote* part = MakePart(note, types[i], dots[i], true);
        if (!part)
            break;
        part->position = x += kMVFormatStep;
        m_score->AttachNote(part, voice);
        RecordAdded(part);
    }
}

void MVAutoFormatCommand::MoveNoteCut(MVNote* note, MVVoice& target, uint32_t time, float& x)
{
    // Here the note itself goes to the target with the first value, and new parts follow it there.
    // x is the caller's running place and comes back at the last note put down.
    LVector<MVNoteType> types;
    LVector<uint32_t> dots;
    MVGetNoteType(time, types, dots, note->IsRest());
    // Without a value for the time the note is not moved at all.
    if (types.GetCount() == 0)
        return;
    note->noteType = types[0];
    note->dots = dots[0];
    MVFormatMarkNote(*m_score, note, true);
    x += kMVFormatStep;
    m_score->MoveNote(note, &target, x - note->position);
    for (uint64_t i = 1; i < types.GetCount(); ++i) {
        MVNote* part = MakePart(note, types[i], dots[i], true);
        if (!part)
            break;
        part->position = x += kMVFormatStep;
        m_score->AttachNote(part, &target);
        RecordAdded(part);
    }
}

void MVAutoFormatCommand::ContinueNote(MVNote* source, MVVoice& target, uint32_t time, bool tiedOn, float& x)
{
    // Unlike MoveNoteCut, this leaves the source where it is and builds the continuation in the
    // target wholly from new notes.
    LVector<MVNoteType> types;
    LVector<uint32_t> dots;
    MVGetNoteType(time, types, dots, source->IsRest());
    // The source is tied so that it sounds on into the target; rests have nothing to tie.
    if (!source->IsRest())
        AddTies(source, true);
    for (uint64_t i = 0; i < types.GetCount(); ++i) {
        MVNote* part = MakePart(source, types[i], dots[i], true);
        if (!part)
            break;
        // Every part but the last is tied to the next one. The last is tied too when tiedOn says
        // that more of the note follows in a later bar.
        if (!source->IsRest() && (tiedOn || i + 1 < types.GetCount()))
            AddTies(part, false);
        part->position = x += kMVFormatStep;
        m_score->AttachNote(part, &target);
        RecordAdded(part);
    }
}

// --- Voices --------------------------------------------------------------------------------

void MVAutoFormatCommand::ReduceVoice(MVVoice& voice, uint32_t barTime)
{
    LVector<Carried> excess;
    LVector<MVNote*> notes;
    for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        notes.Add(n);
    // Time left in the bar before the current note. It is signed because it falls below zero once
    // the bar is overfull.
    int64_t a = barTime;
    MVNote* crossing = nullptr;
    int32_t crossingAt = 0;
    for (MVNote* n : notes) {
        const int64_t d = MVFormatNoteTime(*m_score, n);
        // The length by type and dots, which is what gets placed in other bars; it can differ from
        // d, the duration counted here. A whole-bar rest takes its duration instead, since its
        // type does not tell its length.
        const int32_t nominal = static_cast<int32_t>(MVIsWholeBarRest(*n) ? d : MVNominalNoteTime(n->noteType, n->dots));
        // Nothing worth using is left, so the whole note goes on. With 100 left and a note of 200,
        // the other branch applies instead (if 100 exceeds the slack): overlap becomes 100, and
        // the following note finds -100 and is carried whole.
        if (a <= static_cast<int64_t>(kMVFullVoiceSlack)) {
            excess.Add(Carried{n, nominal, 0});
        } else if (a < d) {
            excess.Add(Carried{n, nominal, static_cast<int32_t>(a)});
            crossing = n;
            crossingAt = static_cast<int32_t>(a);
        }
        a -= d;
    }
    if (excess.GetCount() == 0)
        return;
    // All states are recorded before the first cut, which also shifts later notes.
    for (const Carried& c : excess)
        RecordMoved(c.note);
    // The nominal length was taken above, so shortening the note here does not lose the time still
    // to be placed.
    if (crossing)
        CutNote(crossing, static_cast<uint32_t>(crossingAt));

    const uint32_t barIndex = voice.cell && voice.cell->bar ? voice.cell->bar->index : kMVIndexNone;
    if (barIndex == kMVIndexNone)
        return;
    uint64_t k = 0;
    for (uint32_t b = barIndex + 1; b < m_score->barCount && k < excess.GetCount(); ++b) {
        MVVoice* target = MVFormatVoiceIn(*m_score, b, voice);
        if (!target || !target->cell->bar)
            break;
        // The bars AddBars inserted start empty, so the budget is the whole length of the bar.
        int64_t budget = MVBarLength(*target->cell->bar);
        // One running place for everything put into this bar, so that the
        // voice keeps the order in which the notes are placed.
        float x = kMVFormatFirstPosition - kMVFormatStep;
        while (k < excess.GetCount()) {
            Carried& c = excess[k];
            // What is still to be placed: all of the note, or what lies beyond the overlap already
            // placed.
            const int64_t need = c.overlap == 0 ? c.nominal : c.nominal - c.overlap;
            if (need <= budget) {
                if (c.overlap == 0) {
                    x += kMVFormatStep;
                    m_score->MoveNote(c.note, target, x - c.note->position);
                } else {
                    ContinueNote(c.note, *target, static_cast<uint32_t>(need), false, x);
                }
                budget -= need;
                ++k;
                continue;
            }
            // The bar is full; k stays, so the same note comes first in the next bar.
            if (budget <= 0)
                break;
            // For an untouched note of 400 and a budget of 300, the note moves here cut to 300 and
            // overlap becomes 300. The next bar then sees a need of 100 and finishes it with
            // ContinueNote.
            if (c.overlap == 0) {
                c.overlap = static_cast<int32_t>(budget);
                MoveNoteCut(c.note, *target, static_cast<uint32_t>(budget), x);
            } else {
                // The note began in an earlier bar and does not end in this one either, so new
                // notes fill the bar and are tied on.
                c.overlap += static_cast<int32_t>(budget);
                ContinueNote(c.note, *target, static_cast<uint32_t>(budget), true, x);
            }
            break;
        }
    }
}

MVNote* MVAutoFormatCommand::NextTiedNote(MVNote* note) const
{
    // The first pitch whose tie has an end decides alone; the remaining pitches are not tried.
    for (const MVPitch* pitch : note->pitches) {
        const MVTie* tie = pitch ? pitch->Marks().tie : nullptr;
        if (!tie || !tie->to)
            continue;
        MVBaseNote* end = tie->to->note;
        if (!end || end->GetNoteClassType() != MVNoteClassNote)
            return nullptr;
        MVNote* m = static_cast<MVNote*>(end);
        if (note->next == m)
            return m;
        // Across a bar line the match must be strict: the note ends its voice, and the tied one
        // heads the voice of the same index on the same stave.
        if (!note->next && m->voice && note->voice && m->voice->notes.GetHead() == m &&
            m->voice->index == note->voice->index && m->voice->cell && note->voice->cell &&
            m->voice->cell->stave == note->voice->cell->stave && m->voice != note->voice)
            return m;
        return nullptr;
    }
    return nullptr;
}

void MVAutoFormatCommand::FillVoice(MVVoice& voice, uint32_t barTime, uint32_t total)
{
    // A voice without notes has nothing to continue and is left empty, even when filling with
    // rests was asked for.
    MVNote* last = voice.notes.GetHead();
    while (last && last->next)
        last = static_cast<MVNote*>(last->next);
    if (!last)
        return;
    // The tied continuations of the last note, up to the gap.
    LVector<Carried> tied;
    // The gap to close. The loop walks the chain of tied notes from the last one until their
    // lengths cover it.
    int64_t wanted = static_cast<int64_t>(barTime) - total;
    for (MVNote* n = last; wanted > 0;) {
        MVNote* m = NextTiedNote(n);
        if (!m || m->voice == &voice)
            break;
        const int64_t e = MVNominalNoteTime(m->noteType, m->dots);
        if (e <= 0)
            break;
        // Here overlap is what the note keeps, not what is placed already. With a gap of 100 and a
        // tied note of 400 it is 300, and 100 comes back into this voice.
        if (wanted < e) {
            tied.Add(Carried{m, static_cast<int32_t>(e), static_cast<int32_t>(e - wanted)});
            break;
        }
        tied.Add(Carried{m, static_cast<int32_t>(e), 0});
        if (e == wanted)
            break;
        wanted -= e;
        n = m;
    }
    for (const Carried& c : tied)
        RecordMoved(c.note);
    float x = MVFormatLastPosition(voice);
    for (const Carried& c : tied) {
        if (c.overlap == 0) {
            x += kMVFormatStep;
            m_score->MoveNote(c.note, &voice, x - c.note->position);
            continue;
        }
        // Part of it comes back: the gap as new tied notes here, the note
        // keeps what is left.
        const uint32_t taken = static_cast<uint32_t>(c.nominal - c.overlap);
        LVector<MVNoteType> types;
        LVector<uint32_t> dots;
        MVGetNoteType(taken, types, dots, c.note->IsRest());
        for (uint64_t i = 0; i < types.GetCount(); ++i) {
            MVNote* part = MakePart(c.note, types[i], dots[i], true);
            if (!part)
                break;
            // Even the last part is tied, because the shortened note still continues the sound.
            if (!c.note->IsRest())
                AddTies(part, false);
            part->position = x += kMVFormatStep;
            m_score->AttachNote(part, &voice);
            RecordAdded(part);
        }
        CutNote(c.note, static_cast<uint32_t>(c.overlap));
    }
    // Measured afresh, since tied notes may have closed part or all of the gap.
    if (m_fill && !m_score->IsVoiceFull(&voice)) {
        const float now = m_score->GetTotalNoteTime(&voice);
        // Keeps the difference positive before it is converted to an unsigned value.
        if (now < static_cast<float>(barTime)) {
            LVector<MVNoteType> types;
            MVGetRestNoteType(static_cast<uint32_t>(static_cast<float>(barTime) - now), types);
            x = MVFormatLastPosition(voice);
            for (const MVNoteType type : types) {
                MVNote* rest = MVScore::CreateRest();
                if (!rest)
                    break;
                rest->noteType = type;
                rest->position = x += kMVFormatStep;
                m_score->AttachNote(rest, &voice);
                RecordAdded(rest);
            }
        }
    }
}

// --- Bars ----------------------------------------------------------------------------------

void MVAutoFormatCommand::AddBars()
{
    // The bars are held by pointer, because attaching new ones shifts the indices of those behind
    // them.
    LVector<MVBar*> run;
    // Added in 64 bits so that a very large bar count cannot wrap around.
    const uint64_t end = static_cast<uint64_t>(m_firstBar) + m_barCount;
    for (uint64_t b = m_firstBar; b < end && b < m_score->barCount; ++b)
        run.Add(m_score->bars[b]);
    for (MVBar* bar : run) {
        const uint32_t barTime = MVBarLength(*bar);
        const float longestTime = m_score->GetMaxMeasureTime(*bar);
        const uint32_t longest = longestTime > 0 ? static_cast<uint32_t>(longestTime) : 0;
        if (barTime == 0 || longest <= barTime)
            continue;
        // Rounds up: a longest voice of 1000 in bars of 400 gives (1000 + 399) / 400 = 3 bars, so
        // two are added.
        const uint32_t needed = (longest + barTime - 1) / barTime;
        NewBars group;
        group.bar = bar;
        for (uint32_t i = 1; i < needed; ++i) {
            MVBar* added = m_score->CreateBar(bar->bodyWidth);
            if (!added)
                break;
            m_score->CopyBarProperties(added, bar);
            if (!group.bars.Add(added)) {
                m_score->DestroyBar(added);
                break;
            }
        }
        if (group.bars.GetCount() == 0)
            continue;
        MVBar* lastNew = group.bars[group.bars.GetCount() - 1];
        // The closing bar line moves to the last of the added bars, and the original gets a
        // standard one once the attach has succeeded.
        lastNew->endBarLine = bar->endBarLine;
        if (!m_score->AttachBars(&group.bars[0], static_cast<unsigned>(group.bars.GetCount()), bar->index + 1)) {
            // Not attached means still owned here, and the original's bar line has not been
            // touched yet.
            for (MVBar* added : group.bars)
                m_score->DestroyBar(added);
            continue;
        }
        bar->endBarLine = MVBarLineStandard;
        MVCommandBarChanged(bar);
        m_newBars.Add(group);
    }
}

void MVAutoFormatCommand::Respace()
{
    // Runs to the end of the score, not just over the run, since notes may have been carried
    // further.
    for (uint32_t b = m_firstBar; b < m_score->barCount; ++b) {
        MVBar* bar = m_score->bars[b];
        if (!bar)
            continue;
        const float w = m_score->GetMinimumBodyWidth(*bar);
        LArray<MVNote*> notes;
        LArray<float> positions;
        unsigned count = 0, capacity = 0;
        m_score->ComputeAutoLayout(bar, w, notes, positions, count, capacity, false);
        m_score->SetNotePosition(notes, positions, count);
        m_score->ConstrainBarWidth(bar, w);
        m_score->SetBarBodyWidth(bar, w);
    }
}

// --- Execute and undo ----------------------------------------------------------------------

void MVAutoFormatCommand::Execute()
{
    if (m_done)
        return;
    if (!m_made) {
        // Taken before AddBars, so the snapshots cover the original bars and their own end lines,
        // and none of the inserted ones.
        for (uint32_t b = m_firstBar; b < m_score->barCount; ++b) {
            auto* saved = new (std::nothrow) MVAutoFormatBarData(m_score->bars[b]);
            if (!saved || !m_savedBars.Add(saved)) {
                delete saved;
                continue;
            }
            saved->SaveLayout(*m_score);
            MVSaveNotePlaces(*m_score->bars[b], m_places);
        }
        // Comes before the measuring, so the inserted bars get totals of their own, which are
        // zero.
        AddBars();
        // Every voice's time before any change, so that carried notes are
        // not counted twice.
        LVector<uint32_t> totals;
        for (uint32_t b = m_firstBar; b < m_score->barCount; ++b)
            for (uint32_t s = 0; s < m_score->staveCount; ++s) {
                const MVCell* cell = m_score->GetCell(b, s);
                for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
                    const float t = cell ? m_score->GetTotalNoteTime(&cell->voices[v]) : 0;
                    totals.Add(t > 0 ? static_cast<uint32_t>(t) : 0);
                }
            }
        // Follows the bar, stave, voice order of the loop above. It advances in the loop header so
        // that skipped voices do not put it out of step.
        uint64_t i = 0;
        for (uint32_t b = m_firstBar; b < m_score->barCount; ++b) {
            const uint32_t barTime = MVBarLength(*m_score->bars[b]);
            for (uint32_t s = 0; s < m_score->staveCount; ++s) {
                MVCell* cell = m_score->GetCell(b, s);
                for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v, ++i) {
                    if (!cell || i >= totals.GetCount())
                        continue;
                    // A total equal to the bar's time needs no work, and 0 marks an empty voice,
                    // which is left alone.
                    const uint32_t total = totals[i];
                    if (total > barTime)
                        ReduceVoice(cell->voices[v], barTime);
                    else if (total > 0 && total < barTime)
                        FillVoice(cell->voices[v], barTime, total);
                }
            }
        }
        m_made = true;
    } else {
        // Redo puts things back in order of need: the bars first, then the added notes that live
        // in them, then the moves.
        for (NewBars& group : m_newBars) {
            if (group.bar->index == kMVIndexNone || group.bars.GetCount() == 0)
                continue;
            if (m_score->AttachBars(&group.bars[0], static_cast<unsigned>(group.bars.GetCount()),
                                    group.bar->index + 1)) {
                group.bar->endBarLine = MVBarLineStandard;
                MVCommandBarChanged(group.bar);
            }
        }
        // Undo stored the voice and place each note last had, and took its pitches off, so both
        // are put back here.
        for (MVAutoFormatNoteData& record : m_addedNotes) {
            MVNote* note = record.note;
            if (!note || note->voice || !record.voice)
                continue;
            for (MVPitch* pitch : record.pitches)
                if (pitch && !pitch->note)
                    m_score->AttachPitch(pitch, note);
            note->position = record.barPosition;
            m_score->AttachNote(note, record.voice);
        }
        MoveNotes(false);
    }
    // On the first run these ties are on their pitches already and the test skips them; it matters
    // for redo.
    for (AddedTie& added : m_addedTies)
        if (added.pitch && !added.pitch->Marks().tie && added.tie && !added.tie->to) {
            m_score->SetPitchTie(added.pitch, added.tie);
            m_score->bLayoutDirty = true;
        }
    m_score->CommitChange();
    // Empty only until SaveDone has stored a bar, so a later Execute restores that layout rather
    // than spacing again.
    if (m_doneBars.IsEmpty()) {
        Respace();
        SaveDone();
    } else {
        RestoreDone();
    }
    m_score->bStrictMode = true;
    m_done = true;
}

void MVAutoFormatCommand::Undo()
{
    if (!m_done)
        return;
    for (MVAutoFormatNoteData& record : m_addedNotes) {
        MVNote* note = record.note;
        if (!note || !note->voice)
            continue;
        // Stores where the note stands now, which may not be where it was first attached, for the
        // next Execute.
        record.voice = note->voice;
        record.barPosition = note->position;
        for (MVPitch* pitch : record.pitches)
            if (pitch && pitch->note == note)
                m_score->DetachPitch(pitch);
        // The detached note must not keep naming a tuplet of the score it has left.
        note->tuplet = nullptr;
        m_score->_DetachNote(note);
    }
    // Backwards, so that a note carried over several bars ends where it first stood.
    MoveNotes(true);
    MVRestoreNotePlaces(m_places);
    for (MVAutoFormatBarData* saved : m_savedBars)
        if (MVBar* bar = saved->bar)
            MVSortBarVoices(*bar);
    for (MVAutoFormatBarData* saved : m_savedBars) {
        MVBar* bar = saved->bar;
        if (!bar)
            continue;
        for (uint32_t s = 0; s < saved->layoutCount && s < bar->cellCount; ++s)
            if (MVCell* cell = bar->GetCell(s))
                m_score->RestoreCellLayout(*cell, saved->layouts[s]);
        m_score->SetBarBodyWidth(bar, saved->bodyWidth);
        // AddBars replaced this line with a standard one; the snapshot still has the former type.
        bar->endBarLine = saved->endBarLine;
        MVCommandBarChanged(bar);
    }
    m_score->bLayoutDirty = true;
    // Only after the moves above, or carried notes would leave the score along with the inserted
    // bars.
    for (NewBars& group : m_newBars)
        if (group.bars.GetCount() && group.bars[0]->index != kMVIndexNone)
            m_score->DetachBars(group.bars[0], static_cast<unsigned>(group.bars.GetCount()));
    // Takes off the ties put on notes that remain. The tie objects are kept for redo, and the
    // destructor frees those left unused.
    for (AddedTie& added : m_addedTies)
        if (added.pitch && added.pitch->Marks().tie == added.tie) {
            m_score->SetPitchTie(added.pitch, nullptr);
            m_score->bLayoutDirty = true;
        }
    m_score->bStrictMode = m_formerStrict;
    m_done = false;
}
