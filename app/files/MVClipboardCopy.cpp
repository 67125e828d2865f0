/*
 * Serialises part of a score into bytes and puts them on the pasteboard as one flavour: whole
 * bars, the bars of one stave, or the selected objects. MVClipboardCopy picks the kind, the
 * MVWrite...Clipboard functions build the bytes, and MVClipboardPut hands them over. The chunk
 * writers share state through the notes' fileIndex: it is cleared over the score, assigned while
 * notes are written, and then names those notes for the marks that follow, so this order is fixed.
 * Bar and staff copies choose by position through MVClipboardSpan, the selection copy by walking
 * the selected nodes.
 */
#include "app/files/MVClipboardCopy.h"

#include <type_traits>
#include <utility>

#include "app/files/MVScoreBars.h"
#include "app/files/MVScoreCellMarks.h"
#include "app/files/MVScoreConnections.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/files/MVScoreLyrics.h"
#include "app/files/MVScoreNotes.h"
#include "app/files/MVScoreRangeMarks.h"
#include "app/files/MVScoreTuplets.h"
#include "app/files/MVScoreVoltaBrackets.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTupletNode.h"
#include "platform/windows/PPasteboard.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// The pasteboard item every copy writes its one flavour on.
constexpr PPasteboard::ItemID kMVClipboardItem = 1;

// The bars of a copy: [first, end) within the score, and the stave of a
// staff copy (all staves otherwise).
struct MVClipboardSpan {
    // Indices are the score's own, and end equal to first means that no bar is copied. The stave
    // counts only with oneStave set.
    uint32_t first = 0;
    uint32_t end = 0;
    bool oneStave = false;
    uint32_t stave = 0;

    // The stave a record names: 0 in a staff copy.
    int32_t StaveOf(uint32_t s) const { return static_cast<int32_t>(oneStave ? s - stave : s); }
    // Handed to the range mark writers as the stave base, beside first as the bar base.
    uint32_t StaveOffset() const { return oneStave ? stave : 0; }
    bool HasBar(const MVBar* bar) const { return bar && bar->index >= first && bar->index < end; }
    // An end of an object lies in a copied bar (on the copied stave).
    bool Holds(const MVCell* cell) const
    {
        // A cell without a stave or a bar counts as outside, so an object ending there is left out
        // instead of being written with an end the copy lacks.
        return cell && cell->stave && HasBar(cell->bar) && (!oneStave || cell->stave->index == stave);
    }
};

// Turns a start and a count into a clipped range. In a score of 10 bars, first 8 and count 5 give
// [8, 10), while first 12 and count 3 give the empty [12, 12), because end is not allowed below
// first.
MVClipboardSpan MVClipboardSpanOf(const MVScore& score, uint32_t firstBar, uint32_t barCount)
{
    MVClipboardSpan r;
    r.first = firstBar;
    // Added in 64 bits: with a count near the 32-bit limit the sum would wrap to a small bar
    // number and cut the copy short.
    const uint64_t end = static_cast<uint64_t>(firstBar) + barCount;
    r.end = static_cast<uint32_t>(end < score.barCount ? end : score.barCount);
    if (r.end < r.first)
        r.end = r.first;
    return r;
}

// Every copied cell, bar by bar, stave by stave.
template <class Visit>
void MVClipboardEachCell(MVScore& score, const MVClipboardSpan& range, Visit visit)
{
    // Missing cells are skipped, so visit can take a reference. The stave and bar it gets are
    // indices in the score, not in the copy.
    for (uint32_t b = range.first; b < range.end; ++b)
        for (uint32_t s = range.oneStave ? range.stave : 0; s < (range.oneStave ? range.stave + 1 : score.staveCount);
             ++s)
            if (MVCell* cell = score.GetCell(b, s))
                visit(*cell, s, b);
}

// A note and its grace chain, in the order the notes chunk numbers them.
template <class Visit>
void MVClipboardEachElement(MVNote& note, Visit visit)
{
    visit(static_cast<MVBaseNote&>(note));
    for (MVGraceNote* grace = note.graceNotes; grace; grace = grace->graceNotes)
        visit(static_cast<MVBaseNote&>(*grace));
}

// Covers the voices of each copied cell and includes grace notes, so a slur or pitch connection
// that starts on a grace note is found as well.
template <class Visit>
void MVClipboardEachCopiedElement(MVScore& score, const MVClipboardSpan& range, Visit visit)
{
    MVClipboardEachCell(score, range, [&](MVCell& cell, uint32_t, uint32_t) {
        for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
            for (MVNote* n = cell.voices[v].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                MVClipboardEachElement(*n, visit);
    });
}

// No note has an index until the copy writes it: one left from an earlier
// save or copy would let a mark name a note that is not in the data.
void MVClipboardForgetFileIndices(MVScore& score)
{
    // Covers the whole score and not just the copied range, since a mark can refer to a note
    // outside it. The selection copy also takes an index of 0 or more as the sign that a note has
    // been written, so a leftover one would drop the note.
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (MVCell* cell = score.GetCell(b, s))
                for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
                    for (MVNote* n = cell->voices[v].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                        MVClipboardEachElement(*n, [](MVBaseNote& e) { e.fileIndex = -1; });
}

// Writes the note and its grace notes with the next indices.
void MVClipboardWriteNote(MVNote& note, Writer& writer, int32_t& counter, int32_t voice, int32_t stave, int32_t bar)
{
    // The counter is the caller's and runs on through the whole chunk. A note that gets 5 gives
    // its two grace notes 6 and 7; the first is written with 5 as its predecessor and the second
    // with 6, which records the chain, and the next note gets 8.
    note.fileIndex = counter++;
    MVWriteNote(&note, writer, voice, stave, bar);
    const MVBaseNote* previous = &note;
    for (MVGraceNote* grace = note.graceNotes; grace; grace = grace->graceNotes) {
        grace->fileIndex = counter++;
        MVWriteGraceNote(grace, writer, previous->fileIndex);
        previous = grace;
    }
}

// --- Bar and staff copies ---------------------------------------------------------

void MVClipboardWriteNotes(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    writer.StartContainer(kMVChunkNotes);
    // One counter for all cells keeps an index unique within the copy. Bars are written relative
    // to the start, so bar 6 of a copy that begins at bar 4 becomes 2.
    int32_t counter = 0;
    MVClipboardEachCell(score, range, [&](MVCell& cell, uint32_t s, uint32_t b) {
        for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
            for (MVNote* n = cell.voices[v].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                MVClipboardWriteNote(*n, writer, counter, static_cast<int32_t>(v), range.StaveOf(s),
                                     static_cast<int32_t>(b - range.first));
    });
    writer.EndContainer(kMVChunkNotes);
}

void MVClipboardWriteSlurs(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    writer.StartContainer(kMVChunkSlurs);
    MVClipboardEachCopiedElement(score, range, [&](MVBaseNote& element) {
        // The test on start writes a slur from its first note alone, even if its last note lists
        // it too. A slur that begins before the copy is not reached from its start and is left
        // out.
        for (const MVSlur* slur : element.Marks().slurs)
            if (slur && slur->start == &element && slur->end && range.Holds(slur->end->GetCell()))
                MVWriteSlur(slur, writer);
    });
    writer.EndContainer(kMVChunkSlurs);
}

// Shared by the mark kinds that sit in a single cell: list names the cell's member list and write
// the function for one record. Such a mark has no second end to check. The container is written
// even when no cell has a mark.
template <class Mark, class Write>
void MVClipboardWriteCellMarks(MVScore& score, const MVClipboardSpan& range, Writer& writer, uint16_t chunk,
                               LList<Mark> MVCell::*list, Write write)
{
    writer.StartContainer(chunk);
    MVClipboardEachCell(score, range, [&](MVCell& cell, uint32_t s, uint32_t b) {
        for (const Mark* m = (cell.*list).GetHead(); m; m = static_cast<const Mark*>(m->next))
            write(m, writer, range.StaveOf(s), static_cast<int32_t>(b - range.first));
    });
    writer.EndContainer(chunk);
}

// Where a range mark's point lies: its cell, else its note's.
const MVCell* MVClipboardPointCell(const MVBindingPosition* point)
{
    // Null for a missing point, or for one with neither cell nor note, makes Holds fail, so a mark
    // ending there is not copied.
    if (!point)
        return nullptr;
    if (point->cell)
        return point->cell;
    return point->binding.note ? point->binding.note->GetCell() : nullptr;
}

// The marks listed in a copied cell that start there and end in range,
// each therefore once.
template <class T, class Write>
void MVClipboardWriteRangeMarks(MVScore& score, const MVClipboardSpan& range, Writer& writer, uint16_t chunk,
                                LVector<T*> MVCellRangeMarks::*list, Write write)
{
    writer.StartContainer(chunk);
    MVClipboardEachCell(score, range, [&](MVCell& cell, uint32_t, uint32_t) {
        // The start must name this very cell, while the end may be known through its note only.
        // The writer gets the first bar and the stave offset as bases, as the mark itself carries
        // positions in the score.
        for (const T* mark : cell.Marks().*list)
            if (mark && mark->GetStart() && mark->GetStart()->cell == &cell &&
                range.Holds(MVClipboardPointCell(mark->GetEnd())))
                write(mark, writer, range.first, range.StaveOffset());
    });
    writer.EndContainer(chunk);
}

void MVClipboardWritePedalLines(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    writer.StartContainer(kMVChunkPedalLines);
    MVClipboardEachCell(score, range, [&](MVCell& cell, uint32_t, uint32_t) {
        // No line is tested here. The choice is left to the called function, which is why it gets
        // the end of the range besides the two bases.
        MVWritePedalLinesFromCell(writer, cell, range.first, range.end, range.StaveOffset());
    });
    writer.EndContainer(kMVChunkPedalLines);
}

void MVClipboardWriteTuplets(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    writer.StartContainer(kMVChunkTuplets);
    MVClipboardEachCell(score, range, [&](MVCell& cell, uint32_t s, uint32_t b) {
        for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
            for (const MVTuplet* t = cell.voices[v].tuplets.GetHead(); t; t = t->next)
                MVWriteTuplet(t, writer, s, b);
    });
    writer.EndContainer(kMVChunkTuplets);
}

// The pitch connections that start on a pitch of a copied note and end on
// a note in a copied bar of the same stave.
template <class C>
void MVClipboardWritePitchConnections(MVScore& score, const MVClipboardSpan& range, Writer& writer, uint16_t chunk,
                                      C* MVPitchMarks::*slot, void (*write)(const C*, Writer&))
{
    writer.StartContainer(chunk);
    MVClipboardEachCopiedElement(score, range, [&](MVBaseNote& element) {
        const MVCell* from = element.GetCell();
        // The slot names one kind of connection in the pitch's marks. The pitch at the far end may
        // hold the same connection, so it is written only from the pitch it starts on.
        for (const MVPitch* pitch : element.pitches) {
            const C* c = pitch ? pitch->Marks().*slot : nullptr;
            if (!c || c->start != pitch || !c->end || !c->end->note)
                continue;
            // Both ends must share a stave: a glissando from stave 0 to stave 1 stays out even
            // when both its bars are copied. The start needs no range test, since only copied
            // elements are visited.
            const MVCell* to = c->end->note->GetCell();
            if (range.Holds(to) && from && to->stave == from->stave)
                write(c, writer);
        }
    });
    writer.EndContainer(chunk);
}

void MVClipboardWriteBars(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    writer.StartContainer(kMVChunkBars);
    // MVWriteBar gets neither the range nor the stave, so a staff copy writes its bars the same
    // way as a bar copy.
    for (uint32_t b = range.first; b < range.end; ++b)
        if (const MVBar* bar = score.bars[b])
            MVWriteBar(score, *bar, writer);
    writer.EndContainer(kMVChunkBars);
}

void MVClipboardWriteTempoChanges(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    writer.StartContainer(kMVChunkTempoChanges);
    // Tempo changes hang on the bar and not on a cell of one stave; the bar copy writes this chunk
    // and the staff copy does not.
    for (uint32_t b = range.first; b < range.end; ++b)
        if (const MVBar* bar = score.bars[b])
            for (const MVDynamicTempo* t = bar->dynamicTempos.GetHead(); t;
                 t = static_cast<const MVDynamicTempo*>(t->next))
                MVWriteDynamicTempoMark(t, writer, range.first);
    writer.EndContainer(kMVChunkTempoChanges);
}

// The bars a simile repeats.
uint32_t MVClipboardSimileSpan(const MVSimile& simile)
{
    switch (simile.type) {
    case MVSimileRepeatOneBar:
        return 1;
    case MVSimileRepeatTwoBars:
        return 2;
    default:
        return 0;
    }
}

// The similes of the copied stave whose repeated bars all lie in the copy.
void MVClipboardWriteSimiles(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    writer.StartContainer(kMVChunkSimiles);
    // Similes are kept in one list for the score, so each has to be matched to the copied stave
    // and bars here. This suits a staff copy only, because range.stave is not set for a bar copy.
    for (const MVSimile* simile = score.similes.GetHead(); simile; simile = simile->next) {
        const MVCell* cell = simile->cell;
        if (!cell || !cell->bar || !cell->stave || cell->stave->index != range.stave ||
            cell->bar->index == kMVIndexNone || cell->bar->index >= score.barCount || cell->bar->index < range.first)
            continue;
        // In a copy of the bars [4, 8), a two-bar simile at bar 6 ends at 8 and is written; one at
        // bar 7 would reach 9 and is left out.
        if (static_cast<uint64_t>(cell->bar->index) + MVClipboardSimileSpan(*simile) > range.end)
            continue;
        MVWriteSimileMark(simile, writer, range.stave, range.first);
    }
    writer.EndContainer(kMVChunkSimiles);
}

// Everything after the notes that bar and staff copies share, in the order
// of each kind.
void MVClipboardWriteCellTextsAndDynamics(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    MVClipboardWriteCellMarks<MVCellText>(score, range, writer, kMVChunkCellTexts, &MVCell::cellTexts, MVWriteCellText);
    MVClipboardWriteCellMarks<MVDynamics>(score, range, writer, kMVChunkDynamics, &MVCell::dynamics, MVWriteDynamics);
}

void MVClipboardWriteLines(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    MVClipboardWriteRangeMarks(
        score, range, writer, kMVChunkHairpins, &MVCellRangeMarks::hairpins,
        [](const MVHairpin* m, Writer& w, uint32_t bar, uint32_t stave) { MVWriteHairpin(m, w, bar, stave); });
    MVClipboardWriteRangeMarks(
        score, range, writer, kMVChunkOctaveMarks, &MVCellRangeMarks::octaveMarks,
        [](const MVOctaveMark* m, Writer& w, uint32_t bar, uint32_t stave) { MVWriteOctaveMark(m, w, bar, stave); });
    MVClipboardWritePedalLines(score, range, writer);
}

void MVClipboardWriteGuitarLinesAndVibratos(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    MVClipboardWriteRangeMarks(
        score, range, writer, kMVChunkGuitarLines, &MVCellRangeMarks::guitarLines,
        [](const MVGuitarLine* m, Writer& w, uint32_t bar, uint32_t stave) { MVWriteGuitarLine(m, w, bar, stave); });
    MVClipboardWriteRangeMarks(
        score, range, writer, kMVChunkVibratos, &MVCellRangeMarks::vibratos,
        [](const MVVibrato* m, Writer& w, uint32_t bar, uint32_t stave) { MVWriteVibrato(m, w, bar, stave); });
}

void MVClipboardWriteHandbellMarks(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    writer.StartContainer(kMVChunkHandbellMarks);
    MVClipboardEachCell(score, range, [&](MVCell& cell, uint32_t, uint32_t) {
        for (const MVHandbellMark* h = cell.handbellMarks.GetHead(); h; h = static_cast<const MVHandbellMark*>(h->next))
            MVWriteHandbellMark(h, writer, range.first, range.StaveOffset());
    });
    writer.EndContainer(kMVChunkHandbellMarks);
}

void MVClipboardWriteBarCopy(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    // The chunk order belongs to the kind of copy: here glissandi follow the shift slides and
    // string articulations, in a staff copy they come before them. In both, slurs, tuplets and
    // pitch connections have to stay behind the notes.
    MVClipboardWriteBars(score, range, writer);
    MVClipboardWriteNotes(score, range, writer);
    MVClipboardWriteSlurs(score, range, writer);
    MVClipboardWriteCellTextsAndDynamics(score, range, writer);
    MVClipboardWriteLines(score, range, writer);
    MVClipboardWriteTuplets(score, range, writer);
    MVClipboardWriteCellMarks<MVChord>(score, range, writer, kMVChunkChords, &MVCell::chords, MVWriteChord);
    MVClipboardWriteTempoChanges(score, range, writer);
    MVClipboardWritePitchConnections(score, range, writer, kMVChunkShiftSlides, &MVPitchMarks::shiftSlide,
                                     MVWriteShiftSlide);
    MVClipboardWritePitchConnections(score, range, writer, kMVChunkStringArticulations,
                                     &MVPitchMarks::stringArticulation, MVWriteStringArticulation);
    MVClipboardWritePitchConnections(score, range, writer, kMVChunkGlissandi, &MVPitchMarks::glissando,
                                     MVWriteGlissando);
    MVClipboardWriteGuitarLinesAndVibratos(score, range, writer);
    MVClipboardWriteHandbellMarks(score, range, writer);
}

void MVClipboardWriteStaffCopy(MVScore& score, const MVClipboardSpan& range, Writer& writer)
{
    // A staff copy adds this header, the similes and the volta brackets to what a bar copy holds,
    // and lacks the tempo changes chunk. The header keeps the score's own stave index, since the
    // note and cell mark records count the copied stave as 0.
    writer.StartContainer(kMVChunkClipboardStaffHeader);
    writer.WriteInt(kMVClipboardStaffHeaderStave, static_cast<int32_t>(range.stave));
    writer.EndContainer(kMVChunkClipboardStaffHeader);
    // Whole bars: the paste finds the copied stave's cell at its index.
    MVClipboardWriteBars(score, range, writer);
    MVClipboardWriteNotes(score, range, writer);
    MVClipboardWriteSlurs(score, range, writer);
    MVClipboardWriteCellTextsAndDynamics(score, range, writer);
    MVClipboardWriteLines(score, range, writer);
    MVClipboardWriteTuplets(score, range, writer);
    MVClipboardWriteCellMarks<MVChord>(score, range, writer, kMVChunkChords, &MVCell::chords, MVWriteChord);
    MVClipboardWriteSimiles(score, range, writer);
    MVClipboardWritePitchConnections(score, range, writer, kMVChunkGlissandi, &MVPitchMarks::glissando,
                                     MVWriteGlissando);
    MVClipboardWritePitchConnections(score, range, writer, kMVChunkShiftSlides, &MVPitchMarks::shiftSlide,
                                     MVWriteShiftSlide);
    MVClipboardWritePitchConnections(score, range, writer, kMVChunkStringArticulations,
                                     &MVPitchMarks::stringArticulation, MVWriteStringArticulation);
    MVClipboardWriteGuitarLinesAndVibratos(score, range, writer);
    MVClipboardWriteHandbellMarks(score, range, writer);
    MVWriteVoltaBrackets(score, writer);
}

// Opens the container, lets write fill it, closes it.
template <class Write>
bool MVWriteClipboardContainer(LSizedArray<unsigned char>& bytes, Write write)
{
    LOutputStreamByteArray stream(bytes);
    Writer writer;
    // When the writer cannot open, write is not run, so a result it reports through a captured
    // variable needs a value beforehand.
    if (!writer.Open(stream, kMVClipboardFileType, kMVClipboardFileVersion))
        return false;
    write(writer);
    // The writer is closed while its stream is still open. Its result stands for the whole
    // container, because write returns nothing.
    const bool ok = writer.Close();
    stream.Close();
    return ok;
}

bool MVClipboardPut(PPasteboard* pasteboard, const char* type, const LSizedArray<unsigned char>& bytes)
{
    if (!pasteboard)
        return false;
    // The old content goes before the new is put, so this must be called with finished bytes only.
    // The copy functions call it after the writing has succeeded, and a failed one leaves the
    // pasteboard as it was.
    pasteboard->Clear();
    return pasteboard->PutItemFlavor(kMVClipboardItem, type, bytes.Get(), bytes.GetSize());
}

// --- Selection copy ------------------------------------------------------------------

// Each object once, however many of its pieces are selected.
template <class T>
bool MVClipboardFirstTime(LVector<const T*>& seen, const T* object)
{
    // Null is answered like an object already seen, so a caller can pass it on unchecked. The
    // search is linear, and the total cost grows with the square of the number of different
    // objects.
    if (!object)
        return false;
    for (const T* s : seen)
        if (s == object)
            return false;
    seen.Add(object);
    return true;
}

// Some pitch of the note has its head in the selection.
bool MVClipboardAnyPitchSelected(const MVBaseNote* note, const LListIterator<MVListableNodeLink>& from)
{
    if (!note)
        return false;
    // One selected head is enough for a chord, but its entry must still have a node. The search
    // begins at the given position, so the caller has to pass the start of the selection for all
    // of it to count.
    for (const MVPitch* pitch : note->pitches) {
        if (!pitch)
            continue;
        const MVNodeLink* head = &pitch->links[MVPitch::kNoteHeadLink];
        for (const MVListableNodeLink* e = from.Get(); e; e = e->next)
            if (e->link == head && e->GetNode())
                return true;
    }
    return false;
}

// Every selected node of the type as a T, from the position on.
template <class T, class Visit>
void MVClipboardEachSelected(const LListIterator<MVListableNodeLink>& from, MVPickableType type, Visit visit)
{
    // The visitor takes a reference, so an entry that cannot be had as a T is passed over.
    for (MVPickableIterator it(from, type); it.IsValid(); it.Next())
        if (T* node = it.GetSpecializedPtr<T>())
            visit(*node);
}

// A chunk of the selected marks of one kind, each once; writing one means
// the copy holds something to paste.
template <class Node, class Get, class Write>
void MVClipboardWriteSelected(const LListIterator<MVListableNodeLink>& from, Writer& writer, uint16_t chunk,
                              MVPickableType type, bool& copied, Get get, Write write)
{
    using Mark = std::remove_pointer_t<decltype(get(std::declval<Node&>()))>;
    // A mark drawn in several pieces has a node for each, and this list reduces them to one
    // record. The flag copied is raised here but not cleared, so it adds up over the chunks of one
    // copy.
    LVector<const Mark*> seen;
    writer.StartContainer(chunk);
    MVClipboardEachSelected<Node>(from, type, [&](Node& node) {
        const Mark* mark = get(node);
        if (MVClipboardFirstTime(seen, mark)) {
            write(mark, writer);
            copied = true;
        }
    });
    writer.EndContainer(chunk);
}

// A selected lyric whose note is not copied, with what is needed to place it relative to the
// copied notes. The note is not const because it still receives a file index, though it does not
// appear in the notes chunk.
struct MVClipboardFreeLyric {
    const MVLyric* lyric = nullptr;
    MVNote* note = nullptr;
    uint32_t voice = 0;
};

// Where the copied notes lie: the leftmost of all voices, and the outermost two of each voice. The
// two are set together, so a voice without copied notes has null in both.
struct MVClipboardExtent {
    const MVNote* leftmost = nullptr;
    const MVNote* voiceLeft[MVCell::kVoiceCount] = {};
    const MVNote* voiceRight[MVCell::kVoiceCount] = {};
};

void MVClipboardWriteSelectionCopy(const LListIterator<MVListableNodeLink>& from, Writer& writer, bool& copied)
{
    copied = false;
    // Notes: each note of a selected head once, grace notes not on their
    // own; a note already numbered has been taken.
    int32_t counter = 0;
    MVClipboardExtent extent;
    writer.StartContainer(kMVChunkNotes);
    // Two heads of one chord lead to the same note: the first gives it an index such as 0, the
    // second finds that index and returns. Grace notes come along with their note, and each note
    // is written with stave 0 and bar 0.
    MVClipboardEachSelected<MVNoteHeadNode>(from, kMVPickableTypeNoteHead, [&](MVNoteHeadNode& head) {
        MVPitch* pitch = head.GetPitch();
        MVBaseNote* base = pitch ? pitch->note : nullptr;
        if (!base || base->GetNoteClassType() != MVNoteClassNote || base->fileIndex >= 0)
            return;
        MVNote& note = *static_cast<MVNote*>(base);
        // A note without a voice is written as voice 0. The extent arrays are touched only after
        // the index has been tested against their size.
        const uint32_t voice = note.voice ? note.voice->index : 0;
        MVClipboardWriteNote(note, writer, counter, static_cast<int32_t>(voice), 0, 0);
        if (!extent.leftmost || note.position < extent.leftmost->position)
            extent.leftmost = &note;
        if (voice < MVCell::kVoiceCount) {
            if (!extent.voiceLeft[voice] || note.position < extent.voiceLeft[voice]->position)
                extent.voiceLeft[voice] = &note;
            if (!extent.voiceRight[voice] || note.position > extent.voiceRight[voice]->position)
                extent.voiceRight[voice] = &note;
        }
        copied = true;
    });
    writer.EndContainer(kMVChunkNotes);

    // Free lyrics: those of notes not copied, before or after the copied
    // notes of their voice; one between them has no place and is dropped.
    LVector<MVClipboardFreeLyric> before;
    LVector<MVClipboardFreeLyric> after;
    LVector<const MVLyric*> seenLyrics;
    // The lyrics are only collected here, because the numbering needs the count of entries that go
    // before the notes. Until then the note's index stays negative, so several lyrics of one note
    // all get in.
    MVClipboardEachSelected<MVLyricNode>(from, kMVPickableTypeLyric, [&](MVLyricNode& node) {
        const MVLyric* lyric = node.GetLyric();
        MVBaseNote* base = lyric ? lyric->binding.note : nullptr;
        if (!base || base->GetNoteClassType() != MVNoteClassNote || base->fileIndex >= 0)
            return;
        MVNote& note = *static_cast<MVNote*>(base);
        // Here kVoiceCount stands for no voice and is turned away by the next test, unlike a
        // copied note, which falls back to voice 0.
        const uint32_t voice = note.voice ? note.voice->index : MVCell::kVoiceCount;
        // A lyric without text is never written.
        if (voice >= MVCell::kVoiceCount || lyric->text.IsEmpty() || !lyric->text.GetString()[0] ||
            !MVClipboardFirstTime(seenLyrics, lyric))
            return;
        note.fileIndex = -1;
        const MVClipboardFreeLyric entry{lyric, &note, voice};
        const MVNote* left = extent.voiceLeft[voice];
        const MVNote* right = extent.voiceRight[voice];
        // With copied notes from position 10 to 20 in this voice, a lyric at 5 goes before, one at
        // 25 after, and one at 15 is dropped. A voice without copied notes is judged by the
        // leftmost note of all voices; if no note was copied at all, the lyric goes after.
        if (left && right) {
            if (note.position < left->position)
                before.Add(entry);
            else if (note.position > right->position)
                after.Add(entry);
        } else if (extent.leftmost && extent.leftmost->position > note.position) {
            before.Add(entry);
        } else {
            after.Add(entry);
        }
    });
    // Unlike the other chunks of this copy, this one is absent when it would be empty. Free lyrics
    // alone are enough to make a copy.
    if (!before.IsEmpty() || !after.IsEmpty()) {
        writer.StartContainer(kMVChunkLyrics);
        // Notes before the copied ones count up to -3, the last of them
        // nearest; those after continue the running indices.
        int32_t beforeIndex = -2 - static_cast<int32_t>(before.GetCount());
        // Three notes with one lyric each get -5, -4 and -3. Only a note still at -1 is numbered,
        // so a second lyric of the same note shares its number, and -1 itself is not given out.
        for (const MVClipboardFreeLyric& e : before) {
            if (e.note->fileIndex == -1)
                e.note->fileIndex = beforeIndex++;
            MVWriteLyric(e.lyric, e.voice, writer);
        }
        // If the copied notes and grace notes took 0 to 3, the first note here gets 4.
        for (const MVClipboardFreeLyric& e : after) {
            if (e.note->fileIndex == -1)
                e.note->fileIndex = counter++;
            MVWriteLyric(e.lyric, e.voice, writer);
        }
        writer.EndContainer(kMVChunkLyrics);
        copied = true;
    }

    LVector<const MVSlur*> seenSlurs;
    writer.StartContainer(kMVChunkSlurs);
    MVClipboardEachSelected<MVSlurCurveNode>(from, kMVPickableTypeSlurCurve, [&](MVSlurCurveNode& node) {
        const MVSlur* slur = node.GetSlur();
        // Both end notes need a selected head, or the record would refer to a note outside the
        // selection. Slurs and tuplets do not set copied: they hang on notes and do not count as
        // content of their own.
        if (slur && MVClipboardAnyPitchSelected(slur->start, from) && MVClipboardAnyPitchSelected(slur->end, from) &&
            MVClipboardFirstTime(seenSlurs, slur))
            MVWriteSlur(slur, writer);
    });
    writer.EndContainer(kMVChunkSlurs);

    // Like the notes, cell texts, dynamics, tuplets and chords are written with stave 0 and bar 0.
    MVClipboardWriteSelected<MVCellTextNode>(
        from, writer, kMVChunkCellTexts, kMVPickableTypeCellText, copied, [](MVCellTextNode& n) { return n.GetText(); },
        [](const MVCellText* m, Writer& w) { MVWriteCellText(m, w, 0, 0); });
    MVClipboardWriteSelected<MVDynamicsNode>(
        from, writer, kMVChunkDynamics, kMVPickableTypeDynamics, copied,
        [](MVDynamicsNode& n) { return n.GetDynamics(); },
        [](const MVDynamics* m, Writer& w) { MVWriteDynamics(m, w, 0, 0); });

    LVector<const MVTuplet*> seenTuplets;
    writer.StartContainer(kMVChunkTuplets);
    MVClipboardEachSelected<MVTupletNode>(from, kMVPickableTypeTuplet, [&](MVTupletNode& node) {
        const MVTuplet* t = node.GetTuplet();
        // The same rule as for slurs, applied to the first and last note; the notes between them
        // are not tested.
        if (t && MVClipboardAnyPitchSelected(t->first, from) && MVClipboardAnyPitchSelected(t->last, from) &&
            MVClipboardFirstTime(seenTuplets, t))
            MVWriteTuplet(t, writer, 0, 0);
    });
    writer.EndContainer(kMVChunkTuplets);

    // Range marks and tempo changes keep the score's bars and staves.
    MVClipboardWriteSelected<MVHairpinNode>(
        from, writer, kMVChunkHairpins, kMVPickableTypeHairpin, copied, [](MVHairpinNode& n) { return n.GetHairpin(); },
        [](const MVHairpin* m, Writer& w) { MVWriteHairpin(m, w, 0); });
    MVClipboardWriteSelected<MVOctaveMarkNode>(
        from, writer, kMVChunkOctaveMarks, kMVPickableTypeOctaveMark, copied,
        [](MVOctaveMarkNode& n) { return n.GetMark(); },
        [](const MVOctaveMark* m, Writer& w) { MVWriteOctaveMark(m, w, 0); });
    MVClipboardWriteSelected<MVPedalLineNode>(
        from, writer, kMVChunkPedalLines, kMVPickableTypePedalLine, copied,
        [](MVPedalLineNode& n) { return n.GetMark(); },
        [](const MVPedalLine* m, Writer& w) { MVWritePedalLine(m, w, 0); });

    // The first selected bar marker that stands in a bar; the chunk is
    // there, empty, without one.
    writer.StartContainer(kMVChunkClipboardBarMarker);
    // The node only leads to the bar, and both values are read from there. Entries without a cell
    // or bar are passed over, so the marker taken need not be the first one in the selection.
    for (MVPickableIterator it(from, kMVPickableTypeBarLineRepeat); it.IsValid(); it.Next()) {
        MVBarLineRepeatNode* node = it.GetSpecializedPtr<MVBarLineRepeatNode>();
        const MVCell* cell = node ? node->GetCell() : nullptr;
        if (!cell || !cell->bar)
            continue;
        writer.WriteInt(kMVClipboardBarMarkerKind, cell->bar->repeatMark);
        writer.WriteFloat(kMVClipboardBarMarkerX, cell->bar->repeatMarkX);
        copied = true;
        break;
    }
    writer.EndContainer(kMVChunkClipboardBarMarker);

    MVClipboardWriteSelected<MVChordNode>(
        from, writer, kMVChunkChords, kMVPickableTypeChord, copied, [](MVChordNode& n) { return n.GetChord(); },
        [](const MVChord* m, Writer& w) { MVWriteChord(m, w, 0, 0); });
    MVClipboardWriteSelected<MVDynamicTempoNode>(
        from, writer, kMVChunkTempoChanges, kMVPickableTypeDynamicTempo, copied,
        [](MVDynamicTempoNode& n) { return n.GetTempo(); },
        [](const MVDynamicTempo* m, Writer& w) { MVWriteDynamicTempoMark(m, w, 0); });
    MVClipboardWriteSelected<MVGuitarLineNode>(
        from, writer, kMVChunkGuitarLines, kMVPickableTypeGuitarLine, copied,
        [](MVGuitarLineNode& n) { return n.GetMark(); },
        [](const MVGuitarLine* m, Writer& w) { MVWriteGuitarLine(m, w, 0); });
    MVClipboardWriteSelected<MVVibratoNode>(
        from, writer, kMVChunkVibratos, kMVPickableTypeVibrato, copied, [](MVVibratoNode& n) { return n.GetMark(); },
        [](const MVVibrato* m, Writer& w) { MVWriteVibrato(m, w, 0); });
}

// The selection has a node to copy: its first entry still has one.
bool MVClipboardHasLiveSelection(const LList<MVListableNodeLink>& selection)
{
    // Only the first entry is looked at. If its node is gone, the whole selection counts as stale,
    // and MVClipboardCopy takes the bar selection when there is one.
    const MVListableNodeLink* first = selection.GetHead();
    return first && first->GetNode();
}

} // namespace

bool MVWriteBarClipboard(MVScore& score, uint32_t firstBar, uint32_t barCount, LSizedArray<unsigned char>& bytes)
{
    MVClipboardForgetFileIndices(score);
    const MVClipboardSpan range = MVClipboardSpanOf(score, firstBar, barCount);
    return MVWriteClipboardContainer(bytes, [&](Writer& writer) { MVClipboardWriteBarCopy(score, range, writer); });
}

bool MVWriteStaffClipboard(MVScore& score, uint32_t stave, uint32_t firstBar, uint32_t barCount,
                           LSizedArray<unsigned char>& bytes)
{
    // Tested before the indices are cleared, so a refused call leaves the score's notes untouched.
    if (stave >= score.staveCount)
        return false;
    MVClipboardForgetFileIndices(score);
    MVClipboardSpan range = MVClipboardSpanOf(score, firstBar, barCount);
    range.oneStave = true;
    range.stave = stave;
    return MVWriteClipboardContainer(bytes, [&](Writer& writer) { MVClipboardWriteStaffCopy(score, range, writer); });
}

bool MVWriteSelectionClipboard(MVScore& score, const LListIterator<MVListableNodeLink>& from,
                               LSizedArray<unsigned char>& bytes, bool& copied)
{
    // Cleared here too, because the function that fills the container does not run when the
    // container cannot be opened. A true result with copied false means complete bytes with
    // nothing to paste, so a caller has to look at both.
    copied = false;
    MVClipboardForgetFileIndices(score);
    return MVWriteClipboardContainer(bytes,
                                     [&](Writer& writer) { MVClipboardWriteSelectionCopy(from, writer, copied); });
}

bool MVBarCopy(PPasteboard* pasteboard, MVScore& score, const MVClipboardBarSelection& selection)
{
    if (!pasteboard || !selection.HasBars())
        return false;
    LSizedArray<unsigned char> bytes;
    return MVWriteBarClipboard(score, static_cast<uint32_t>(selection.firstBar), selection.barCount, bytes) &&
           MVClipboardPut(pasteboard, kMVClipboardBarsType, bytes);
}

bool MVStaffCopy(PPasteboard* pasteboard, MVScore& score, const MVClipboardBarSelection& selection)
{
    // A negative stave means that no single stave is chosen. It has to be stopped before the cast,
    // which would turn it into a very large index.
    if (!pasteboard || !selection.HasBars() || selection.stave < 0)
        return false;
    LSizedArray<unsigned char> bytes;
    return MVWriteStaffClipboard(score, static_cast<uint32_t>(selection.stave),
                                 static_cast<uint32_t>(selection.firstBar), selection.barCount, bytes) &&
           MVClipboardPut(pasteboard, kMVClipboardStaffType, bytes);
}

bool MVSelectedCopy(PPasteboard* pasteboard, MVScore& score, const LListIterator<MVListableNodeLink>& from)
{
    if (!pasteboard)
        return false;
    LSizedArray<unsigned char> bytes;
    bool copied = false;
    // The test of copied keeps a copy without content from replacing what the pasteboard holds.
    return MVWriteSelectionClipboard(score, from, bytes, copied) && copied &&
           MVClipboardPut(pasteboard, kMVClipboardSelectionType, bytes);
}

MVClipboardCopyKind MVClipboardCopy(PPasteboard* pasteboard, MVScore& score, const MVClipboardBarSelection& bars,
                                    LList<MVListableNodeLink>& selection, bool& put)
{
    put = false;
    // Live selected objects take precedence over a bar selection. The returned kind tells which
    // copy was tried and put whether it reached the pasteboard, so a kind other than None does not
    // mean success.
    if (!MVClipboardHasLiveSelection(selection) && bars.HasBars()) {
        if (bars.stave < 0) {
            put = MVBarCopy(pasteboard, score, bars);
            return MVClipboardCopyKind::Bars;
        }
        put = MVStaffCopy(pasteboard, score, bars);
        return MVClipboardCopyKind::Staff;
    }
    if (selection.IsEmpty())
        return MVClipboardCopyKind::None;
    // This reorders the caller's list. It has to come before the head is taken, since another
    // entry may be first afterwards, and the order decides how the notes are numbered and which
    // bar marker is met first.
    selection.Sort(MVListableNodeLinkLessThan);
    put = MVSelectedCopy(pasteboard, score, LListIterator<MVListableNodeLink>(selection.GetHead()));
    return MVClipboardCopyKind::Selection;
}
