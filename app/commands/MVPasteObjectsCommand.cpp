/*
 * Pastes copied notes and marks into one existing cell, starting at a selected item or in a
 * selected bar. The constructor plans everything: it takes the data over, drops records whose
 * references do not resolve, measures the room up to the next note and fixes a slot for each note
 * and a place for loose marks. Execute attaches by these stored numbers, so a later execution uses
 * the same places, and it remembers the lyrics it displaced and the lines it cut. Undo takes the
 * objects out again and leaves them with the command, whose destructor frees them or, after an
 * execution, only what the score does not hold.
 */
#include "app/commands/MVPasteObjectsCommand.h"

#include <cmath>
#include <new>
#include <type_traits>
#include <utility>

#include "app/files/MVScoreNotes.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVRangeMarkSplit.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVPickable.h"

namespace {

// MeasureFreeRoom takes a room of this size as the sign that no voice has a note after the paste
// position.
constexpr float kMVPasteObjectsNoRoom = 3.4028235e38f;
constexpr uint32_t kMVPasteObjectsVoices = MVCell::kVoiceCount;

// The cell stands in the score at its bar and stave.
bool MVPasteObjectsCellOfScore(const MVScore& score, MVCell* cell)
{
    if (!cell || !cell->bar || !cell->stave)
        return false;
    const MVBar* bar = cell->bar;
    // The index tests guard the array reads. Checking both the bar and the cell in it rejects a
    // cell whose bar has been swapped out, even if its numbers look valid.
    return bar->index < score.barCount && score.bars[bar->index] == bar && cell->stave->index < score.staveCount &&
           bar->GetCell(cell->stave->index) == cell;
}

bool MVPasteObjectsPlaced(const MVBaseNote* note)
{
    if (!note)
        return false;
    // A note counts as placed through its voice. A grace note needs a host that also points back
    // to it, because a host may hold a different grace note.
    if (note->GetNoteClassType() == MVNoteClassNote)
        return static_cast<const MVNote*>(note)->voice != nullptr;
    const MVGraceNote* grace = static_cast<const MVGraceNote*>(note);
    return grace->host && grace->host->graceNotes == grace;
}

MVCellBinding MVPasteObjectsBinding(const MVLoadedCellBinding& loaded, MVBaseNote* note)
{
    MVCellBinding b;
    b.x = loaded.x;
    b.y = loaded.y;
    b.xOffset = loaded.dx;
    b.note = note;
    return b;
}

// Cell marks that are the record's (in no cell) are deleted; the vector
// keeps the records of the others.
template <class Loaded>
void MVPasteObjectsDeleteLoose(Loaded& record)
{
    if (record.mark && !record.mark->cell)
        delete record.mark;
    record.mark = nullptr;
}

// These overloads and the detaching ones below give each mark type the same two names, so the
// generic loops in Execute and Undo can handle them all.
void MVPasteObjectsAttach(MVScore& score, MVCellText* mark, MVCell* cell) { score.AttachCellText(mark, cell); }
void MVPasteObjectsAttach(MVScore& score, MVDynamics* mark, MVCell* cell) { score.MoveDynamics(mark, cell, 0.0f); }
void MVPasteObjectsAttach(MVScore& score, MVChord* mark, MVCell* cell) { score.MoveChord(mark, cell, 0.0f); }
void MVPasteObjectsAttach(MVScore& score, MVDynamicTempo* mark, MVCell* cell) { score.AttachDynamicTempo(mark, cell); }
void MVPasteObjectsDetach(MVScore& score, MVCellText* mark) { score.DetachCellText(mark); }
void MVPasteObjectsDetach(MVScore& score, MVDynamics* mark) { score.DetachDynamics(mark); }
void MVPasteObjectsDetach(MVScore& score, MVChord* mark) { score.DetachChord(mark); }
void MVPasteObjectsDetach(MVScore& score, MVDynamicTempo* mark) { score.DetachDynamicTempo(mark); }

// The pointer parameter only selects the overload by its type and is not read. It gives
// AttachRangeMarks the score list that lines of one kind are split in.
LVector<MVOctaveMark*>& MVPasteObjectsMarksOf(MVScore& score, MVOctaveMark*) { return score.octaveMarks; }
LVector<MVPedalLine*>& MVPasteObjectsMarksOf(MVScore& score, MVPedalLine*) { return score.pedalLines; }

} // namespace

MVPasteObjectsTarget MVGetPasteObjectsTarget(MVScore& score, const LList<MVListableNodeLink>& selection,
                                             const MVClipboardBarSelection& bars)
{
    MVPasteObjectsTarget target;
    const MVListableNodeLink* first = selection.GetHead();
    // Only the first selected node counts. If it has no cell in the score, the choice falls
    // through to the bar selection.
    if (MVPickable* node = first ? first->GetNode() : nullptr) {
        MVCell* cell = node->GetCell();
        if (MVPasteObjectsCellOfScore(score, cell)) {
            target.cell = cell;
            const float offset = node->GetBarOffset();
            target.pasteStart = std::isfinite(offset) ? offset : 0.0f;
            // Tells MeasureFreeRoom to note the first note at or after the start too, which is
            // where backward free lyrics begin.
            target.atSelectedItem = true;
            return target;
        }
    }
    if (!bars.HasBars())
        return target;
    // A negative stave counts as the top one. The bar number is cast to unsigned below, so a
    // negative one becomes huge and fails the range test, leaving the target without a cell.
    const uint32_t stave = bars.stave < 0 ? 0 : static_cast<uint32_t>(bars.stave);
    if (static_cast<uint32_t>(bars.firstBar) < score.barCount && stave < score.staveCount)
        target.cell = score.GetCell(static_cast<uint32_t>(bars.firstBar), stave);
    return target;
}

// --- Planning -------------------------------------------------------------------------

MVPasteObjectsCommand::MVPasteObjectsCommand(MVScore* score, const MVPasteObjectsTarget& target,
                                             MVLoadedSelectionData& data)
    : m_score(score)
{
    // The steps build on each other: TakeOver fills m_data, CheckNotes empties refused entries,
    // CheckReferences tests records against what remains, and the planning at the end needs both
    // the source positions and the measured room.
    TakeOver(data);
    if (!score)
        return;
    // The target is checked against this score before its cell is kept; from here on a set m_cell
    // has a bar and a stave.
    if (MVPasteObjectsCellOfScore(*score, target.cell)) {
        m_cell = target.cell;
        m_pasteStart = std::isfinite(target.pasteStart) ? target.pasteStart : 0.0f;
        m_atSelectedItem = target.atSelectedItem;
    }
    CheckNotes();
    CheckReferences();
    // Tempo changes belong to the top stave only.
    if (!m_cell || m_cell->stave->index != 0) {
        for (MVLoadedDynamicTempo& record : m_data.dynamicTempos)
            MVPasteObjectsDeleteLoose(record);
        m_data.dynamicTempos.SetCount(0);
    }
    // Without a cell Execute and Undo do nothing, but the command still owns the data and frees
    // it.
    if (!m_cell)
        return;
    // Sets the slots and the room that PlanPositions reads, and the neighbouring notes that
    // PlanFreeLyrics starts from.
    MeasureFreeRoom();
    PlanPositions();
    PlanFreeLyrics();
}

void MVPasteObjectsCommand::TakeOver(MVLoadedSelectionData& data)
{
    m_data.Assign(data);
    // Only the marker kinds a bar can show; any other value is no marker.
    if (data.markerKind > MVBarRepeatNone && data.markerKind <= MVBarRepeatToCoda && std::isfinite(data.markerPosition)) {
        m_markerKind = data.markerKind;
        m_markerPosition = data.markerPosition;
    }
    data.markerKind = 0;
    data.markerPosition = 0;
    if (!m_score)
        return;
    // What this paste never places leaves no trace in the score.
    MVLoadedDataBaseCollection unused;
    unused.similes = std::move(m_data.similes);
    unused.glissandi = std::move(m_data.glissandi);
    unused.shiftSlides = std::move(m_data.shiftSlides);
    unused.stringArticulations = std::move(m_data.stringArticulations);
    unused.guitarLines = std::move(m_data.guitarLines);
    unused.vibratos = std::move(m_data.vibratos);
    unused.handbellMarks = std::move(m_data.handbellMarks);
    // Runs during construction, so these kinds are gone even if the command is never executed.
    unused.DestroyMarks(*m_score);
}

// Works out for each entry whether it can be pasted. A refused entry is set to null instead of
// being removed, because slurs, tuplets, lyrics and marks name notes by their position in this
// list.
void MVPasteObjectsCommand::CheckNotes()
{
    LVector<MVLoadedNote>& notes = m_data.notes;
    const uint64_t n = notes.GetCount();
    m_sourcePositions.SetCount(0);
    m_graceHosts.SetCount(0);
    LVector<MVLoadedNote> refused;
    for (uint64_t i = 0; i < n; ++i) {
        MVBaseNote* object = notes[i].note;
        float source = 0;
        MVBaseNote* host = nullptr;
        bool keep = object != nullptr && object->pitches.GetCount() > 0;
        if (keep && object->GetNoteClassType() == MVNoteClassNote) {
            keep = notes[i].voice < kMVPasteObjectsVoices;
            // The position in the copied music. The planning compares marks with it, while the
            // note itself later moves to its slot.
            source = static_cast<MVNote*>(object)->position;
        } else if (keep) {
            // The owner a grace note names must be an earlier entry that is
            // pasted, and no other grace note's owner: no chain can come
            // back to itself or fork.
            MVGraceNote* grace = static_cast<MVGraceNote*>(object);
            const int64_t owner = grace->fileIndex;
            grace->fileIndex = -1;
            // A refused owner is already null here, so refusal passes along a chain: if entry 2
            // was refused, a grace note at entry 4 naming it gets no host and is refused too.
            host = owner >= 0 && static_cast<uint64_t>(owner) < i ? notes[static_cast<uint64_t>(owner)].note : nullptr;
            // Clearing host also ends the loop, since host is part of its condition.
            for (uint64_t j = 0; host && j < i; ++j)
                if (m_graceHosts[j] == host)
                    host = nullptr;
            keep = host && !grace->host && !grace->graceNotes;
            // A grace note takes its owner's source position. The owner is an earlier entry, so
            // its value is already in the list.
            if (keep)
                source = m_sourcePositions[static_cast<uint64_t>(owner)];
        }
        if (!keep && object) {
            // The entry is copied with its pointer before that is cleared, so the note can be
            // destroyed after the loop.
            refused.Add(notes[i]);
            notes[i].note = nullptr;
        }
        // Both lists get one element for each entry, kept or not, so that index i means the same
        // note in all three.
        m_sourcePositions.Add(keep ? source : 0.0f);
        m_graceHosts.Add(keep ? host : nullptr);
    }
    MVDestroyUnplacedNotes(*m_score, refused);
}

MVBaseNote* MVPasteObjectsCommand::Pasted(int64_t index) const
{
    // Gives null both for an index outside the list and for a refused note, so callers need only
    // one test.
    if (index < 0 || static_cast<uint64_t>(index) >= m_data.notes.GetCount())
        return nullptr;
    return m_data.notes[static_cast<uint64_t>(index)].note;
}

MVNote* MVPasteObjectsCommand::PastedNote(int64_t index) const
{
    MVBaseNote* note = Pasted(index);
    // Grace notes give null as well; note lyrics and tuplets are resolved through this and accept
    // full notes only.
    return note && note->GetNoteClassType() == MVNoteClassNote ? static_cast<MVNote*>(note) : nullptr;
}

void MVPasteObjectsCommand::CheckReferences()
{
    MVScore& s = *m_score;
    // Slurs between two different pasted notes.
    uint64_t kept = 0;
    // Records that pass are moved to the front while the loop runs. kept is at most the current
    // index, so no unread record is overwritten.
    for (MVLoadedSlur& record : m_data.slurs) {
        MVBaseNote* a = Pasted(record.startNoteIndex);
        MVBaseNote* b = Pasted(record.endNoteIndex);
        if (!record.slur)
            continue;
        if (!a || !b || a == b || record.slur->start || record.slur->end) {
            // A slur with an end already attached is dropped from the list but not destroyed,
            // since something else still refers to it.
            if (!record.slur->start && !record.slur->end)
                s.DestroySlur(record.slur);
            continue;
        }
        m_data.slurs[kept++] = record;
    }
    m_data.slurs.SetCount(kept);
    // Tuplets over two different pasted notes of one voice, in order.
    kept = 0;
    for (MVLoadedTuplet& record : m_data.tuplets) {
        if (!record.tuplet)
            continue;
        const int64_t f = record.firstNoteIndex;
        const int64_t l = record.lastNoteIndex;
        MVNote* first = PastedNote(f);
        MVNote* last = PastedNote(l);
        // first and last being set proves that both indices are in range, so the voice lookups
        // after them are valid. Indices 2 and 5 in one voice pass; 5 and 2, or two voices, do not.
        if (!first || !last || record.tuplet->first || f >= l ||
            m_data.notes[static_cast<uint64_t>(f)].voice != m_data.notes[static_cast<uint64_t>(l)].voice) {
            // A tuplet whose first is set is already attached and is only dropped from the list.
            if (!record.tuplet->first)
                delete record.tuplet;
            continue;
        }
        m_data.tuplets[kept++] = record;
    }
    m_data.tuplets.SetCount(kept);
    // A note's own lyrics go onto that note only.
    kept = 0;
    for (MVLoadedLyric& record : m_data.lyrics) {
        if (!record.lyric)
            continue;
        if (!PastedNote(record.binding.noteIndex)) {
            delete record.lyric;
            continue;
        }
        m_data.lyrics[kept++] = record;
    }
    m_data.lyrics.SetCount(kept);
    // Free lyrics need a voice and a side of the copied notes.
    kept = 0;
    for (MVLoadedFreeLyric& record : m_data.freeLyrics) {
        if (!record.loaded.lyric)
            continue;
        // The sign of noteIndex gives the side: LinkFreeLyrics sends 0 and above forward and other
        // negative numbers backward, and -1 is refused here. Verses above 5 are refused too.
        if (!m_cell || record.voice < 0 || record.voice >= static_cast<int32_t>(kMVPasteObjectsVoices) ||
            record.loaded.binding.noteIndex == -1 || record.loaded.lyric->verse > 5) {
            delete record.loaded.lyric;
            continue;
        }
        m_data.freeLyrics[kept++] = record;
    }
    m_data.freeLyrics.SetCount(kept);
}

void MVPasteObjectsCommand::MeasureFreeRoom()
{
    for (uint32_t v = 0; v < kMVPasteObjectsVoices; ++v) {
        // The walk stops at the first note past the start and so relies on a voice holding its
        // notes in order of position. With an item selected at 4 and notes at 4, 6 and 9,
        // m_firstAtStart is the note at 4, m_nextAfterStart the one at 6, and the room is 2.
        for (MVNote* note = m_cell->voices[v].notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
            const float x = note->position;
            if (x >= m_pasteStart && m_atSelectedItem && !m_firstAtStart[v])
                m_firstAtStart[v] = note;
            if (x > m_pasteStart) {
                // The voice's next note is remembered even where another
                // voice's is nearer: free lyrics go on from it.
                m_nextAfterStart[v] = note;
                // The nearest following note of all voices limits the room, since notes of every
                // voice share the same slots.
                if (x - m_pasteStart < m_freeRoom)
                    m_freeRoom = x - m_pasteStart;
                break;
            }
        }
    }
    if (std::fabs(m_freeRoom - kMVPasteObjectsNoRoom) < 1e-4f) {
        const MVBar* bar = m_cell->bar;
        // No later note was found, so the room runs to the end of the bar less a margin of 0.4. A
        // body of 10 without extra width and a start at 4 give 5.6.
        m_freeRoom = bar->bodyWidth + bar->extraWidth - 0.4f - m_pasteStart;
    }
    const uint64_t n = m_data.notes.GetCount();
    // n notes leave n + 1 equal gaps, so the last note also keeps its distance from what follows.
    // Start 4, room 6 and two notes give a gap of 2 and slots at 6 and 8, with the next note at
    // 10. Refused entries still count and keep their slot empty.
    m_gap = m_freeRoom / static_cast<float>(n + 1);
    m_noteSlots.SetCount(0);
    for (uint64_t i = 0; i < n; ++i)
        m_noteSlots.Add(m_pasteStart + static_cast<float>(i + 1) * m_gap);
    // Without notes one slot in the middle of the room stands in, so that Between and the range
    // marks have a value to work with: start 4 and room 6 give 7.
    if (n == 0)
        m_noteSlots.Add(m_pasteStart + m_freeRoom / 2);
}

// The place just before slot j. With start 4, slots 6 and 8 and the room ending at 10, j of 0, 1
// and 2 gives 5, 7 and 9. Without notes every j gives the middle between the start and the single
// slot.
float MVPasteObjectsCommand::Between(uint64_t j) const
{
    const uint64_t n = m_data.notes.GetCount();
    if (n == 0 || j == 0)
        return (m_pasteStart + m_noteSlots[0]) / 2;
    if (j >= n)
        return (m_noteSlots[n - 1] + m_pasteStart + m_freeRoom) / 2;
    return (m_noteSlots[j - 1] + m_noteSlots[j]) / 2;
}

// Finds the first pasted note that lay after x in the copied music, or the note count if there is
// none. Passed to Between, the result puts a mark into the same gap between the notes it was
// copied from.
uint64_t MVPasteObjectsCommand::FirstAfter(float x, bool withGraceNotes) const
{
    const uint64_t n = m_data.notes.GetCount();
    for (uint64_t i = 0; i < n; ++i) {
        const MVBaseNote* note = m_data.notes[i].note;
        // Notes the paste refused pass by.
        if (!note || (!withGraceNotes && note->GetNoteClassType() != MVNoteClassNote))
            continue;
        // A mark exactly at a note's position goes behind that note: with source positions 1 and
        // 3, x = 1 gives index 1.
        if (m_sourcePositions[i] > x)
            return i;
    }
    return n;
}

template <class T>
void MVPasteObjectsCommand::PlanRangeMarks(const LVector<MVLoadedRangeMark<T>>& marks, LVector<float>& out)
{
    const uint64_t n = m_data.notes.GetCount();
    const float end = m_pasteStart + m_freeRoom;
    // The list holds two numbers for each record, start at 2k and end at 2k + 1. Records without a
    // mark get a pair too, so AttachRangeMarks can index by record.
    out.SetCount(0);
    for (const MVLoadedRangeMark<T>& record : marks) {
        float start = Between(0);
        float last = 0;
        if (record.mark && n > 0) {
            const uint64_t j = FirstAfter(record.mark->GetStart()->binding.x, true);
            // A start after the last note lies a third of the way from the last slot to the end of
            // the room, because the end of such a mark goes half way. With a last slot of 8 and
            // the room ending at 10 these are 8.67 and 9, so the mark keeps its direction.
            start = j >= n ? (2 * m_noteSlots[n - 1] + end) / 3 : Between(j);
        }
        if (!record.mark || n == 0) {
            // Without notes the end lies between the start and the single slot: start 5.5 and slot
            // 7 give 6.25.
            last = (start + m_noteSlots[0]) / 2;
        } else {
            // Grace notes are passed over for the end, although they count for the start.
            const uint64_t j = FirstAfter(record.mark->GetEnd()->binding.x, false);
            // An end before the first note would otherwise fall on the same place as the start.
            // With Between(0) at 5 and the first slot at 6 it goes to 5.5.
            last = j == 0 ? (start + m_noteSlots[0]) / 2 : Between(j);
        }
        out.Add(start);
        out.Add(last);
    }
}

void MVPasteObjectsCommand::PlanPositions()
{
    const uint64_t n = m_data.notes.GetCount();
    auto plan = [&](const auto& records, LVector<float>& out, bool always) {
        out.SetCount(0);
        for (const auto& record : records) {
            // A mark bound to a pasted note takes its place from the note. The zero only keeps the
            // list in step with the records.
            const bool bound = !always && record.noteIndex < n && Pasted(record.noteIndex);
            out.Add(bound || !record.mark ? 0.0f : Between(FirstAfter(record.mark->binding.x, true)));
        }
    };
    plan(m_data.cellTexts, m_cellTextPositions, false);
    plan(m_data.dynamics, m_dynamicsPositions, false);
    plan(m_data.chords, m_chordPositions, false);
    plan(m_data.dynamicTempos, m_tempoPositions, true);
    PlanRangeMarks(m_data.hairpins, m_hairpinPositions);
    PlanRangeMarks(m_data.octaveMarks, m_octaveMarkPositions);
    PlanRangeMarks(m_data.pedalLines, m_pedalLinePositions);
}

void MVPasteObjectsCommand::DeleteFreeLyrics(uint32_t voice)
{
    for (MVLoadedFreeLyric& record : m_data.freeLyrics)
        if (record.loaded.lyric && record.voice == static_cast<int32_t>(voice)) {
            delete record.loaded.lyric;
            // The record stays in the vector with a null lyric, so later loops must test the
            // pointer.
            record.loaded.lyric = nullptr;
        }
}

void MVPasteObjectsCommand::LinkFreeLyrics(uint32_t voice, bool forward, MVNote* start)
{
    MVScore& s = *m_score;
    LVector<MVLoadedFreeLyric*> records;
    // Picks the records of one voice and one side, in the order they were copied.
    for (MVLoadedFreeLyric& record : m_data.freeLyrics)
        if (record.loaded.lyric && record.voice == static_cast<int32_t>(voice) &&
            (record.loaded.binding.noteIndex >= 0) == forward)
            records.Add(&record);
    if (records.IsEmpty())
        return;
    const uint32_t bar = m_cell->bar->index;
    const uint32_t stave = m_cell->stave->index;
    // Forward the search begins in the next bar, because MeasureFreeRoom found no note behind the
    // start in this one. Backward it begins from the paste's own bar.
    if (!start)
        start = forward ? MVFindFirstNote(s, bar + 1, stave, voice) : MVFindBackwardFirstNote(s, bar, stave, voice);
    if (!start) {
        DeleteFreeLyrics(voice);
        return;
    }
    MVScoreNoteVoiceIterator it(*start, &s);
    // Free lyrics are not put on rests, so the iterator moves past them in the direction of
    // travel, both at the start and after each step.
    auto skipRests = [&] {
        while (it.IsValid() && it.Get()->IsRest())
            forward ? it.Next() : it.Prev();
    };
    skipRests();
    const uint64_t count = records.GetCount();
    int32_t previous = 0;
    for (uint64_t k = 0; k < count; ++k) {
        // Going backward the records are taken from last to first, so the lyric copied nearest to
        // the paste position gets the nearest note.
        MVLoadedFreeLyric& record = *records[forward ? k : count - 1 - k];
        const int32_t index = record.loaded.binding.noteIndex;
        // The iterator moves one note when the index changes, however large the change, and stays
        // where it is for further verses of the same note. Going forward, indices 0, 0, 1 and 3 go
        // to the first, first, second and third note.
        if (k > 0 && index != previous && it.IsValid()) {
            forward ? it.Next() : it.Prev();
            skipRests();
        }
        previous = index;
        // The score has run out of notes in this direction, so the remaining lyrics have nowhere
        // to go.
        if (!it.IsValid()) {
            delete record.loaded.lyric;
            record.loaded.lyric = nullptr;
            continue;
        }
        // This only records the note on the lyric. The note learns of it in Execute, so planning
        // leaves the score's lyrics untouched.
        s.SetLyricBinding(*record.loaded.lyric, MVPasteObjectsBinding(record.loaded.binding, it.Get()));
    }
}

void MVPasteObjectsCommand::PlanFreeLyrics()
{
    if (m_data.freeLyrics.IsEmpty())
        return;
    for (uint32_t v = 0; v < kMVPasteObjectsVoices; ++v) {
        LinkFreeLyrics(v, false, m_firstAtStart[v]);
        LinkFreeLyrics(v, true, m_nextAfterStart[v]);
    }
    // Of two lyrics for one verse of one note the later stays: the earlier
    // would be displaced by it and come back on undo.
    LVector<MVLoadedFreeLyric>& lyrics = m_data.freeLyrics;
    for (uint64_t i = 0; i < lyrics.GetCount(); ++i)
        for (uint64_t j = i + 1; j < lyrics.GetCount() && lyrics[i].loaded.lyric; ++j) {
            const MVLyric* later = lyrics[j].loaded.lyric;
            MVLyric* earlier = lyrics[i].loaded.lyric;
            if (later && later->binding.note == earlier->binding.note && later->verse == earlier->verse) {
                delete earlier;
                lyrics[i].loaded.lyric = nullptr;
            }
        }
}

// --- Execute and undo -----------------------------------------------------------------------

template <class T>
void MVPasteObjectsCommand::AttachRangeMarks(LVector<MVLoadedRangeMark<T>>& marks, const LVector<float>& planned)
{
    MVScore& s = *m_score;
    for (uint64_t k = 0; k < marks.GetCount(); ++k) {
        T* mark = marks[k].mark;
        // The ends are taken from separate points, so a mark needs at least two. One that already
        // has a start cell is attached and is left alone.
        if (!mark || mark->points.GetCount() < 2 || mark->GetStart()->cell)
            continue;
        // An end follows its note where the record names a pasted one; otherwise it gets the
        // planned position and no note.
        auto place = [&](MVBindingPosition& point, uint32_t noteIndex, float x) {
            if (MVBaseNote* note = Pasted(noteIndex)) {
                point.binding.note = note;
            } else {
                point.binding.x = x;
                point.binding.note = nullptr;
            }
        };
        place(*mark->GetStart(), marks[k].startNoteIndex, planned[2 * k]);
        place(*mark->GetEnd(), marks[k].endNoteIndex, planned[2 * k + 1]);
        // Both ends go into the target cell, whatever bars the mark covered where it was copied.
        s.AttachRangeMark(mark, m_cell, m_cell);
        s.bLayoutDirty = true;
        if constexpr (!std::is_same_v<T, MVHairpin>) {
            // On later executions the cuts are already recorded. Execute applies them together
            // after all lines are back, so nothing is split a second time.
            if (m_splitDone)
                continue;
            LVector<MVRangeMarkSplitData<T>> records;
            MVSplitRangeMark(s, MVPasteObjectsMarksOf(s, mark), mark, records);
            // Applied at once, so the next line of the same kind is split against the lines as
            // they now stand.
            MVApplySplitRangeMark(s, records);
            LVector<MVRangeMarkSplitData<T>>& kept =
                [&]() -> LVector<MVRangeMarkSplitData<T>>& {
                    if constexpr (std::is_same_v<T, MVOctaveMark>)
                        return m_octaveMarkSplit;
                    else
                        return m_pedalLineSplit;
                }();
            // Merged into one list for each kind, which Undo can then reverse with a single call.
            for (MVRangeMarkSplitData<T>& r : records)
                MVMergeUndoSplitRangeMark(kept, r);
            // A record the merge could not keep still owns its mark.
            MVClearSplitRangeMark(s, records);
        }
    }
}

void MVPasteObjectsCommand::FlipBarMarker()
{
    if (m_markerKind == MVBarRepeatNone || !m_cell)
        return;
    MVBar* bar = m_cell->bar;
    const MVBarLineRepeat kind = bar->repeatMark;
    const float position = bar->repeatMarkX;
    bar->repeatMark = static_cast<MVBarLineRepeat>(m_markerKind);
    bar->repeatMarkX = m_markerPosition;
    m_markerKind = kind;
    m_markerPosition = position;
    MVCommandBarChanged(bar);
    m_score->bLayoutDirty = true;
}

void MVPasteObjectsCommand::Execute()
{
    // The m_executed test keeps a repeated call from attaching the same objects twice.
    if (!m_score || !m_cell || m_executed)
        return;
    MVScore& s = *m_score;
    LVector<MVLoadedNote>& notes = m_data.notes;
    const uint64_t n = notes.GetCount();
    const bool percussion = m_cell->stave->staffType == MVStaffTypePercussion;
    // Notes, then grace notes onto their owners (they stay there on undo).
    for (uint64_t i = 0; i < n; ++i) {
        MVBaseNote* object = notes[i].note;
        if (!object)
            continue;
        if (object->GetNoteClassType() == MVNoteClassGraceNote) {
            MVGraceNote* grace = static_cast<MVGraceNote*>(object);
            // An owner is an earlier entry, so this loop has already dealt with it. On a later
            // execution host is still set from the first time and the grace note returns with its
            // owner.
            if (!grace->host && MVPasteObjectsPlaced(m_graceHosts[i]))
                s.AttachGraceNote(grace, m_graceHosts[i]);
            continue;
        }
        MVNote* note = static_cast<MVNote*>(object);
        // The position is set before the attach, so the note enters its voice at its slot and not
        // at its old place.
        s.SetNotePosition(note, m_noteSlots[i]);
        s.AttachNote(note, &m_cell->voices[notes[i].voice]);
        if (percussion && note->voice && note->pitches.GetCount() >= 2) {
            // The pitches are copied first because SetPitchValue works on the note being walked.
            LVector<MVPitch*> pitches;
            for (MVPitch* pitch : note->pitches)
                pitches.Add(pitch);
            for (MVPitch* pitch : pitches)
                s.SetPitchValue(pitch, pitch->step);
        }
    }
    // Lyrics: the notes' own, then the free ones, which displace a lyric of
    // their verse.
    for (MVLoadedLyric& record : m_data.lyrics) {
        MVNote* note = PastedNote(record.binding.noteIndex);
        if (!record.lyric || !note || !note->voice)
            continue;
        // The binding is written again on each execution, from the record and the pasted note.
        s.SetLyricBinding(*record.lyric, MVPasteObjectsBinding(record.binding, note));
        s.AttachLyric(record.lyric, nullptr);
    }
    for (MVLoadedFreeLyric& record : m_data.freeLyrics) {
        MVLyric* lyric = record.loaded.lyric;
        MVBaseNote* base = lyric ? lyric->binding.note : nullptr;
        if (!base || base->GetNoteClassType() != MVNoteClassNote)
            continue;
        MVNote* note = static_cast<MVNote*>(base);
        // A note of the score may already have a lyric for this verse. The old one is taken off
        // together with its predecessor, which Undo needs to restore the order.
        if (MVLyric* old = note->SearchLyricVerse(lyric->verse)) {
            Displaced d;
            d.lyric = old;
            d.previous = s.DetachLyric(old);
            // If the displaced lyric cannot be recorded it goes back at once, because nothing
            // would refer to it otherwise.
            if (!m_displacedLyrics.Add(d))
                s.AttachLyric(old, d.previous);
        }
        s.AttachLyric(lyric, nullptr);
    }
    for (MVLoadedSlur& record : m_data.slurs)
        if (record.slur)
            s.AttachSlur(record.slur, Pasted(record.startNoteIndex), Pasted(record.endNoteIndex));
    // Cell texts, dynamics, chord symbols: on their note, else at their
    // planned place. A mark the cell refuses is deleted the first time.
    auto placeMarks = [&](auto& records, const LVector<float>& planned) {
        for (uint64_t k = 0; k < records.GetCount(); ++k) {
            auto* mark = records[k].mark;
            // Passes over records whose mark was deleted or is already in a cell.
            if (!mark || mark->cell)
                continue;
            MVBaseNote* note = records[k].noteIndex < n ? Pasted(records[k].noteIndex) : nullptr;
            mark->binding.note = note;
            if (!note)
                mark->binding.x = planned[k];
            MVCommandDirtyInCell(mark->link, m_cell);
            MVPasteObjectsAttach(s, mark, m_cell);
            if (mark->cell != m_cell) {
                delete mark;
                // Cleared so that later executions, Undo and the destructor do not touch the
                // deleted mark.
                records[k].mark = nullptr;
            }
        }
    };
    placeMarks(m_data.cellTexts, m_cellTextPositions);
    placeMarks(m_data.dynamics, m_dynamicsPositions);
    placeMarks(m_data.chords, m_chordPositions);
    // Tuplets: fitted on the first execution, put back where they were on
    // every later one.
    if (m_tupletPlaces.GetCount() != m_data.tuplets.GetCount()) {
        m_tupletPlaces.SetCount(0);
        for (MVLoadedTuplet& record : m_data.tuplets) {
            TupletPlace place;
            place.first = PastedNote(record.firstNoteIndex);
            place.last = PastedNote(record.lastNoteIndex);
            // The voice tests leave out notes that the attach did not take. ComputeNewTuplet also
            // supplies the parent, which is stored for later executions.
            place.placed = place.first && place.last && place.first->voice && place.last->voice &&
                           s.ComputeNewTuplet(place.first, place.last, place.parent);
            if (!m_tupletPlaces.Add(place))
                break;
        }
    }
    // All places are worked out before the first tuplet is attached. The second bound covers a
    // place list shorter than the tuplet list.
    for (uint64_t k = 0; k < m_data.tuplets.GetCount() && k < m_tupletPlaces.GetCount(); ++k) {
        const TupletPlace& place = m_tupletPlaces[k];
        if (m_data.tuplets[k].tuplet && place.placed)
            s.AttachTuplet(m_data.tuplets[k].tuplet, place.first, place.last, place.parent);
    }
    // Range marks; the lines cut the ones of their kind they overlap, once,
    // and apply the same cut again on every later execution.
    AttachRangeMarks(m_data.hairpins, m_hairpinPositions);
    AttachRangeMarks(m_data.octaveMarks, m_octaveMarkPositions);
    AttachRangeMarks(m_data.pedalLines, m_pedalLinePositions);
    // False on the first execution, where AttachRangeMarks has already applied each cut itself.
    if (m_splitDone) {
        MVApplySplitRangeMark(s, m_octaveMarkSplit);
        MVApplySplitRangeMark(s, m_pedalLineSplit);
    }
    m_splitDone = true;
    placeMarks(m_data.dynamicTempos, m_tempoPositions);
    FlipBarMarker();
    s.bLayoutDirty = true;
    m_executed = true;
}

void MVPasteObjectsCommand::Undo()
{
    if (!m_score || !m_cell || !m_executed)
        return;
    MVScore& s = *m_score;
    FlipBarMarker();
    auto detachMarks = [&](auto& records) {
        for (auto& record : records)
            if (record.mark && record.mark->cell)
                MVPasteObjectsDetach(s, record.mark);
    };
    detachMarks(m_data.dynamicTempos);
    detachMarks(m_data.chords);
    // The cuts go back before the lines leave: they may name pasted lines.
    MVApplySplitRangeMark(s, m_pedalLineSplit);
    MVApplySplitRangeMark(s, m_octaveMarkSplit);
    auto detachRange = [&](auto& records) {
        for (auto& record : records)
            if (record.mark && record.mark->GetStart()->cell)
                s.DetachRangeMark(record.mark);
    };
    detachRange(m_data.pedalLines);
    detachRange(m_data.octaveMarks);
    detachRange(m_data.hairpins);
    // Only the tuplet is taken off here. Its place stays in m_tupletPlaces for the next execution.
    for (MVLoadedTuplet& record : m_data.tuplets)
        if (record.tuplet && record.tuplet->first)
            s.DetachTuplet(record.tuplet);
    detachMarks(m_data.dynamics);
    detachMarks(m_data.cellTexts);
    for (MVLoadedSlur& record : m_data.slurs)
        if (record.slur && record.slur->start)
            s.DetachSlur(record.slur);
    for (MVLoadedLyric& record : m_data.lyrics)
        if (record.lyric)
            s.DetachLyric(record.lyric);
    // All pasted lyrics must be off before the displaced ones return, since they occupy the same
    // verses.
    for (MVLoadedFreeLyric& record : m_data.freeLyrics)
        if (record.loaded.lyric)
            s.DetachLyric(record.loaded.lyric);
    // Runs backward so that each lyric finds the neighbours it had when it was taken off. If A and
    // then B were displaced from the front of a note, both have no predecessor; putting B first
    // and then A in front of it gives A, B again.
    for (uint64_t k = m_displacedLyrics.GetCount(); k-- > 0;) {
        const Displaced& d = m_displacedLyrics[k];
        if (d.previous)
            s.AttachLyric(d.lyric, d.previous);
        else
            s.AttachLyricAtFirst(d.lyric);
    }
    // The score owns these lyrics again. The next execution records them anew, and the destructor
    // must not delete them.
    m_displacedLyrics.SetCount(0);
    // Notes leave last, once everything bound to them is off. Grace notes are skipped because they
    // stay on their owners.
    for (MVLoadedNote& entry : m_data.notes)
        if (entry.note && entry.note->GetNoteClassType() == MVNoteClassNote && static_cast<MVNote*>(entry.note)->voice)
            s._DetachNote(static_cast<MVNote*>(entry.note));
    s.bLayoutDirty = true;
    m_executed = false;
}

MVPasteObjectsCommand::~MVPasteObjectsCommand()
{
    if (!m_score)
        return;
    MVScore& s = *m_score;
    // The split records own the marks they took out (executed) or made
    // (undone).
    MVClearSplitRangeMark(s, m_octaveMarkSplit);
    MVClearSplitRangeMark(s, m_pedalLineSplit);
    // In the executed state the score owns the pasted objects, but the displaced lyrics belong to
    // nobody else. After an undo their list is empty.
    if (m_executed) {
        for (const Displaced& d : m_displacedLyrics)
            delete d.lyric;
        // Only what never reached the score.
        MVDestroyUnplacedNotes(s, m_data.notes);
        return;
    }
    // Free lyrics may be bound to notes of the score: they are in no list.
    m_data.DestroyMarks(s);
}

MVPasteObjectsCommand* MVPasteObjectsCheckViableExecution(MVScore* score, const MVPasteObjectsTarget& target,
                                                          MVLoadedSelectionData& data)
{
    // Without a score nothing could free what the data holds: it stays the
    // caller's.
    if (!score)
        return nullptr;
    // The constructor empties the caller's data. If the command then turns out not to be viable,
    // deleting it frees the objects as well; only a failed allocation leaves them with the caller.
    MVPasteObjectsCommand* command = new (std::nothrow) MVPasteObjectsCommand(score, target, data);
    if (command && !command->IsViable()) {
        delete command;
        return nullptr;
    }
    return command;
}
