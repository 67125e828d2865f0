/*
 * Saves and restores the marks that join two notes or two pitches: slurs, glissandi, shift slides
 * and string articulations. Saving walks the score and writes a mark from its start, naming both
 * ends by note file index and, for the pitch marks, by place in the chord. Loading takes two
 * passes: the readers make unbound objects owned by the score and note the indices in records,
 * then the binders turn indices into notes or pitches, attach the object or delete it. Notes must
 * therefore be numbered before a save writes these chunks, and loaded and placed in cells before
 * the binders run.
 */
#include "app/files/MVScoreConnections.h"

#include <new>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVArrayUtil.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// These numbers are the file format: the writers put them in the stream and the readers compare
// against them, so changing one makes existing files lose that field on reading.
enum : uint16_t {
    kMVSlurRecord = 0x2701,
    kMVSlurStart = 0x2702,
    kMVSlurEnd = 0x2703,
    kMVSlurOrientation = 0x2704,
    kMVSlurFlag = 0x2705,

    kMVGlissandoRecord = 0x3101,
    kMVGlissandoType = 0x3102,
    kMVGlissandoStartNote = 0x3103,
    kMVGlissandoEndNote = 0x3104,
    kMVGlissandoStartPitch = 0x3105,
    kMVGlissandoEndPitch = 0x3106,

    // Shift slides and string articulations share the 0x35 range, so a new id for either must
    // avoid the other's block as well as the handbell chunk at 0x3520.
    kMVShiftSlideRecord = 0x3501,
    kMVShiftSlideSymbol = 0x3502,
    kMVShiftSlideStartNote = 0x3503,
    kMVShiftSlideEndNote = 0x3504,
    kMVShiftSlideStartPitch = 0x3505,
    kMVShiftSlideEndPitch = 0x3506,

    kMVStringArticulationRecord = 0x3508,
    kMVStringArticulationType = 0x3509,
    kMVStringArticulationSymbol = 0x350A,
    kMVStringArticulationStartNote = 0x350B,
    kMVStringArticulationEndNote = 0x350C,
    kMVStringArticulationStartPitch = 0x350D,
    kMVStringArticulationEndPitch = 0x350E,
    kMVStringArticulationOrientation = 0x350F,
};

// The ids of one pitch connection record, in the order they are written.
struct MVConnectionsPitchIds {
    // All four members have the same type, so the compiler does not notice two swapped ids. The
    // constants below depend on this member order.
    uint16_t startNote;
    uint16_t endNote;
    uint16_t startPitch;
    uint16_t endPitch;
};

// One table per kind lets the same field writer and field reader serve all three pitch
// connections.
constexpr MVConnectionsPitchIds kMVGlissandoIds = {kMVGlissandoStartNote, kMVGlissandoEndNote,
                                                   kMVGlissandoStartPitch, kMVGlissandoEndPitch};
constexpr MVConnectionsPitchIds kMVShiftSlideIds = {kMVShiftSlideStartNote, kMVShiftSlideEndNote,
                                                    kMVShiftSlideStartPitch, kMVShiftSlideEndPitch};
constexpr MVConnectionsPitchIds kMVStringArticulationIds = {
    kMVStringArticulationStartNote, kMVStringArticulationEndNote, kMVStringArticulationStartPitch,
    kMVStringArticulationEndPitch};

// --- Numbering ---------------------------------------------------------------

// The note stands in a voice of a cell whose bar and stave are attached:
// the notes chunk of this save walked it and gave it its fileIndex. A
// grace note must hang in a chain that leads to such a note.
bool MVConnectionsNumbered(const MVBaseNote* element)
{
    // A fileIndex of zero or more is not enough by itself. The remaining checks confirm that the
    // note is still linked where a walk over the cells reaches it.
    if (!element || element->fileIndex < 0)
        return false;
    const MVBaseNote* at = element;
    // Climbs from a grace note to the note it hangs on. With note N, its grace G1 and G1's grace
    // G2, the climb goes G2, G1, N, and each host must point back at the element just left. A
    // grace note whose host no longer lists it fails here.
    while (at->GetNoteClassType() == MVNoteClassGraceNote) {
        const MVBaseNote* host = static_cast<const MVGraceNote*>(at)->host;
        if (!host || host->graceNotes != at)
            return false;
        at = host;
    }
    // The loop has ended on an element that is not a grace note, which is what allows the cast to
    // MVNote.
    const MVVoice* voice = static_cast<const MVNote*>(at)->voice;
    const MVCell* cell = voice ? voice->cell : nullptr;
    // The voice index is tested against kVoiceCount before it is used as a subscript. Comparing
    // addresses then proves that this voice is the cell's own and not a detached one that merely
    // carries a plausible index.
    return cell && voice->index < MVCell::kVoiceCount && &cell->voices[voice->index] == voice && cell->bar &&
           cell->stave && cell->bar->index != kMVIndexNone && cell->stave->index != kMVIndexNone;
}

// The pitch's place among its note's pitches; -1 when it is not there.
int32_t MVConnectionsPitchIndex(const MVPitch* pitch)
{
    const MVBaseNote* note = pitch ? pitch->note : nullptr;
    if (!note)
        return -1;
    // The INT32_MAX bound keeps the cast of the position to int32_t in range, since the file
    // stores it as a signed int.
    for (uint64_t i = 0; i < note->pitches.GetCount() && i < INT32_MAX; ++i)
        if (note->pitches[i] == pitch)
            return static_cast<int32_t>(i);
    return -1;
}

// Both pitches belong to different numbered notes' chords, or one chord's
// two different pitches: what a record can name.
bool MVConnectionsWritable(const MVPitch* start, const MVPitch* end, int32_t& startIndex, int32_t& endIndex)
{
    // Rejects by pitch, not by note: pitches 0 and 2 of one chord pass, a pitch paired with itself
    // does not.
    if (!start || !end || start == end || !MVConnectionsNumbered(start->note) || !MVConnectionsNumbered(end->note))
        return false;
    // The output indices are written even when the answer is false, for example 1 and -1 when the
    // end pitch is not in its note's list. Use them after a true result.
    startIndex = MVConnectionsPitchIndex(start);
    endIndex = MVConnectionsPitchIndex(end);
    return startIndex >= 0 && endIndex >= 0;
}

// Expects a pair that MVConnectionsWritable has accepted: both notes are dereferenced here without
// a check.
void MVConnectionsWritePitchFields(Writer& writer, const MVConnectionsPitchIds& ids, const MVPitch& start,
                                   const MVPitch& end, int32_t startIndex, int32_t endIndex)
{
    writer.WriteInt(ids.startNote, start.note->fileIndex);
    writer.WriteInt(ids.endNote, end.note->fileIndex);
    writer.WriteInt(ids.startPitch, startIndex);
    writer.WriteInt(ids.endPitch, endIndex);
}

// Every note of the score in note-index order, each followed by its grace
// chain.
template <class Visit>
void MVConnectionsWalk(MVScore& score, Visit visit)
{
    // The order is bar, stave, voice, note, then the grace chain. With two bars and two staves the
    // cells come as (0,0), (0,1), (1,0), (1,1). This order also decides the order of the records
    // in the file.
    const uint32_t barCount = score.barCount;
    const uint32_t staveCount = score.staveCount;
    for (uint32_t b = 0; b < barCount; ++b)
        for (uint32_t s = 0; s < staveCount; ++s) {
            // A place with no cell is passed over and the walk goes on with the next stave.
            MVCell* cell = score.GetCell(b, s);
            if (!cell)
                continue;
            for (MVVoice& voice : cell->voices)
                for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
                    for (MVBaseNote* element = note; element; element = element->graceNotes)
                        visit(*element);
        }
}

// --- Reading -------------------------------------------------------------------

// One of the four index fields of a pitch connection record; false for
// any other id.
template <class S, class C>
bool MVConnectionsIndexField(LSDFReaderChunk<S>& field, const MVConnectionsPitchIds& ids,
                             MVLoadedPitchConnection<C>& record)
{
    const uint16_t id = field.GetID();
    // Picks the record member that belongs to the id, so that one read call below serves all four
    // fields.
    int32_t* target = id == ids.startNote    ? &record.startNoteIndex
                      : id == ids.endNote    ? &record.endNoteIndex
                      : id == ids.startPitch ? &record.startPitchIndex
                      : id == ids.endPitch   ? &record.endPitchIndex
                                             : nullptr;
    if (!target)
        return false;
    // True means that the id was one of the four and the field has been dealt with, not that a
    // usable number was found. On false the field is untouched and the caller has to skip it.
    MVReadIntField(field, *target);
    return true;
}

// A user's side: above or below. Automatic, and anything outside the
// table, leaves the object's own.
bool MVConnectionsSide(int32_t value)
{
    // The readers also rely on this test before they cast a number from the file to MVOrientation,
    // so it must accept nothing but enumerators.
    return value == MVOrientationUp || value == MVOrientationDown;
}

// --- Binding -------------------------------------------------------------------

// The loaded note of index when the load placed it in the score: one left
// outside is freed when the load ends.
MVBaseNote* MVConnectionsPlacedNote(const LVector<MVLoadedNote>& notes, int32_t index)
{
    // The result can be null for two reasons: the index resolves to no note, or the note stands in
    // no cell. Binding to a note of the second sort would leave the connection pointing at freed
    // memory once the load ends.
    MVBaseNote* note = MVResolveLoadedNote(notes, static_cast<uint32_t>(index));
    return note && note->GetCell() ? note : nullptr;
}

MVPitch* MVConnectionsPlacedPitch(const LVector<MVLoadedNote>& notes, int32_t noteIndex, int32_t pitchIndex)
{
    MVBaseNote* note = MVConnectionsPlacedNote(notes, noteIndex);
    // The cast lets one comparison cover both ends of the range. In a chord of three pitches 0 to
    // 2 pass, 3 is too large, and -1 becomes 4294967295 and fails as well.
    if (!note || static_cast<uint32_t>(pitchIndex) >= note->pitches.GetCount())
        return nullptr;
    return note->pitches[static_cast<uint32_t>(pitchIndex)];
}

// Deletes the unbound objects of drop and takes them out of all, the
// score's vector of their kind, in one pass: they stand there in the order
// they were made, which is the order of drop. One found out of that order
// is taken out on its own. A hostile file of many broken records costs
// time in proportion to its size.
template <class C>
void MVConnectionsDrop(LVector<C*>& all, const LVector<C*>& drop)
{
    // r is the next entry of drop to look for, kept the next place to fill. With all = a, b, c, d
    // and drop = b, d, the pass deletes b and d, moves c to place 1 and ends with kept = 2.
    uint64_t r = 0;
    uint64_t kept = 0;
    for (uint64_t j = 0; j < all.GetCount(); ++j) {
        C* c = all[j];
        if (r < drop.GetCount() && c == drop[r]) {
            delete c;
            ++r;
            continue;
        }
        // kept is never ahead of j, so compacting in place overwrites no entry that is still to be
        // read.
        all[kept++] = c;
    }
    all.SetCount(kept);
    // Handles what the pass did not meet in order. With drop = d, b the pass removes d alone,
    // because b went by while d was awaited, and b is removed here. The delete depends on the
    // removal succeeding, so an object that is no longer in the vector is not freed again.
    for (; r < drop.GetCount(); ++r)
        if (MVVectorRemove(all, drop[r]))
            delete drop[r];
}

// What differs between the three pitch connections when they are bound.
template <class C>
struct MVConnectionsKind;

// Held gives the connection a pitch already carries, All the score's vector of the kind, Attach
// joins both ends, and Destroy ends an object that is already in that vector. A new kind of pitch
// connection needs the same four.
template <>
struct MVConnectionsKind<MVGlissando> {
    static MVGlissando* Held(const MVPitch& p) { return p.Marks().glissando; }
    static LVector<MVGlissando*>& All(MVScore& s) { return s.glissandi; }
    static void Attach(MVScore& s, MVGlissando* c, MVPitch* a, MVPitch* b) { s.AttachGlissando(c, a, b); }
    static void Destroy(MVScore& s, MVGlissando* c)
    {
        // Detaching comes first, so the pitches let go of the glissando before it is destroyed.
        s.DetachGlissando(c);
        s.DestroyGlissando(c);
    }
};

template <>
struct MVConnectionsKind<MVShiftSlide> {
    static MVShiftSlide* Held(const MVPitch& p) { return p.Marks().shiftSlide; }
    static LVector<MVShiftSlide*>& All(MVScore& s) { return s.shiftSlides; }
    static void Attach(MVScore& s, MVShiftSlide* c, MVPitch* a, MVPitch* b) { s.AttachShiftSlide(c, a, b); }
    // The score has no destruction of its own for shift slides.
    static void Destroy(MVScore& s, MVShiftSlide* c)
    {
        // The order matters: the slide leaves its pitches and then the score's vector, and is
        // freed last, so neither is left holding a dead pointer.
        s.DetachShiftSlide(c);
        MVVectorRemove(s.shiftSlides, c);
        delete c;
    }
};

template <>
struct MVConnectionsKind<MVStringArticulation> {
    static MVStringArticulation* Held(const MVPitch& p) { return p.Marks().stringArticulation; }
    static LVector<MVStringArticulation*>& All(MVScore& s) { return s.stringArticulations; }
    static void Attach(MVScore& s, MVStringArticulation* c, MVPitch* a, MVPitch* b)
    {
        s.AttachStringArticulation(c, a, b);
    }
    static void Destroy(MVScore& s, MVStringArticulation* c) { s.DestroyStringArticulation(c); }
};

// Runs once over the records in file order. A record whose object is refused has its pointer
// cleared, so after the call a non-null connection can still be used, while the refused objects
// are deleted together at the end.
template <class C, class Loaded>
void MVConnectionsBind(MVScore& score, LVector<Loaded>& records, const LVector<MVLoadedNote>& notes)
{
    using K = MVConnectionsKind<C>;
    LVector<C*> drop;
    for (Loaded& record : records) {
        // An object with an end already set counts as bound and is left alone, so binding the same
        // records again does not drop what the first call attached.
        C* c = record.connection;
        if (!c || c->start || c->end)
            continue;
        MVPitch* start = MVConnectionsPlacedPitch(notes, record.startNoteIndex, record.startPitchIndex);
        MVPitch* end = MVConnectionsPlacedPitch(notes, record.endNoteIndex, record.endPitchIndex);
        // A pitch starts one connection of a kind: the first record that
        // names it keeps it.
        if (start && end && start != end && !K::Held(*start))
            K::Attach(score, c, start, end);
        // Looks at the object itself to learn whether the attachment took place. The test of start
        // is needed because an unresolved start is null and would equal the null start of an
        // unbound object. Such a record would otherwise be kept.
        if (c->start == start && start && c->end == end)
            continue;
        // Refused before anything was bound: nothing points at it.
        record.connection = nullptr;
        // Without memory for the drop list the object is destroyed at once. That costs a search of
        // its own but leaves no unbound object in the score.
        if (!drop.Add(c))
            K::Destroy(score, c);
    }
    // Deleting after the loop replaces one search of the score's vector per refused record with a
    // single pass.
    MVConnectionsDrop(K::All(score), drop);
}

// Reads the record list of a pitch connection chunk: read(record, child)
// fills one record from a container and makes its object, or gives false.
template <class C, class S, class Loaded, class Read>
void MVConnectionsReadList(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<Loaded>& out,
                           Read read)
{
    // C appears in no parameter, so callers have to name it. When read gives false it must leave
    // no object behind, because this function destroys nothing in that case.
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& child = it.GetChunk();
        // A record that is no container names no pitches: nothing to make.
        if (!MVIsRecord(child))
            continue;
        Loaded record;
        if (!read(record, child))
            continue;
        // The object already belongs to the score, but without a record it would never be bound,
        // so it is destroyed. Reading then stops, and the records gathered so far stay in out.
        if (!out.Add(record)) {
            MVConnectionsKind<C>::Destroy(score, record.connection);
            return;
        }
    }
}

} // namespace

// --- Writing ---------------------------------------------------------------

void MVWriteSlur(const MVSlur* slur, Writer& writer)
{
    // All conditions are tested before the container is opened, so a slur that cannot be named
    // leaves no partial record. Equal ends are refused here just as the binder refuses them.
    if (!slur || !slur->start || !slur->end || slur->start == slur->end || !MVConnectionsNumbered(slur->start) ||
        !MVConnectionsNumbered(slur->end))
        return;
    writer.StartContainer(kMVSlurRecord);
    writer.WriteInt(kMVSlurStart, slur->start->fileIndex);
    writer.WriteInt(kMVSlurEnd, slur->end->fileIndex);
    writer.WriteInt(kMVSlurFlag, slur->bPhraseMark ? 1 : 0);
    // The side is written only when it was set explicitly. Leaving the field out is what tells the
    // reader to keep the placement of a new slur.
    if (slur->bPlacementSet && MVConnectionsSide(slur->placement))
        writer.WriteInt(kMVSlurOrientation, slur->placement);
    writer.EndContainer(kMVSlurRecord);
}

void MVWriteGlissando(const MVGlissando* glissando, Writer& writer)
{
    // Filled in by MVConnectionsWritable in the condition below, which is also what guarantees
    // that glissando->start and glissando->end can be dereferenced afterwards.
    int32_t startIndex = -1;
    int32_t endIndex = -1;
    if (!glissando || !MVConnectionsWritable(glissando->start, glissando->end, startIndex, endIndex))
        return;
    writer.StartContainer(kMVGlissandoRecord);
    writer.WriteInt(kMVGlissandoType, glissando->type);
    MVConnectionsWritePitchFields(writer, kMVGlissandoIds, *glissando->start, *glissando->end, startIndex, endIndex);
    writer.EndContainer(kMVGlissandoRecord);
}

void MVWriteShiftSlide(const MVShiftSlide* slide, Writer& writer)
{
    int32_t startIndex = -1;
    int32_t endIndex = -1;
    if (!slide || !MVConnectionsWritable(slide->start, slide->end, startIndex, endIndex))
        return;
    writer.StartContainer(kMVShiftSlideRecord);
    writer.WriteBool(kMVShiftSlideSymbol, slide->bShowSymbol);
    MVConnectionsWritePitchFields(writer, kMVShiftSlideIds, *slide->start, *slide->end, startIndex, endIndex);
    writer.EndContainer(kMVShiftSlideRecord);
}

// The type is checked before the ends, and the placement follows the rule used for slurs: no field
// unless a side was set explicitly.
void MVWriteStringArticulation(const MVStringArticulation* articulation, Writer& writer)
{
    int32_t startIndex = -1;
    int32_t endIndex = -1;
    // One without a hammer-on or pull-off type would not be read back.
    if (!articulation || articulation->type == MVStringArticulationNone ||
        !MVIsValidStringArticulationType(articulation->type) ||
        !MVConnectionsWritable(articulation->start, articulation->end, startIndex, endIndex))
        return;
    writer.StartContainer(kMVStringArticulationRecord);
    writer.WriteInt(kMVStringArticulationType, articulation->type);
    writer.WriteBool(kMVStringArticulationSymbol, articulation->bShowSymbol);
    MVConnectionsWritePitchFields(writer, kMVStringArticulationIds, *articulation->start, *articulation->end,
                                  startIndex, endIndex);
    if (articulation->bPlacementSet && MVConnectionsSide(articulation->placement))
        writer.WriteInt(kMVStringArticulationOrientation, articulation->placement);
    writer.EndContainer(kMVStringArticulationRecord);
}

void MVWriteSlurs(MVScore& score, Writer& writer)
{
    // The container is written even when the score has no slurs, which gives an empty chunk.
    writer.StartContainer(kMVChunkSlurs);
    MVConnectionsWalk(score, [&writer](MVBaseNote& element) {
        // A slur is listed once by each of its two different ends: from
        // its start it is written once.
        for (const MVSlur* slur : element.Marks().slurs)
            if (slur && slur->start == &element)
                MVWriteSlur(slur, writer);
    });
    writer.EndContainer(kMVChunkSlurs);
}

void MVWriteGlissandos(MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkGlissandi);
    MVConnectionsWalk(score, [&writer](MVBaseNote& element) {
        // Pitch entries may be null and are skipped. Comparing the start with the pitch at hand
        // writes the glissando from its start and passes it over at a pitch that is not its start.
        for (const MVPitch* pitch : element.pitches)
            if (const MVGlissando* g = pitch ? pitch->Marks().glissando : nullptr; g && g->start == pitch)
                MVWriteGlissando(g, writer);
    });
    writer.EndContainer(kMVChunkGlissandi);
}

void MVWriteShiftSlides(MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkShiftSlides);
    // Works from the pitches rather than from score.shiftSlides, so a slide that no pitch carries
    // is not written.
    MVConnectionsWalk(score, [&writer](MVBaseNote& element) {
        for (const MVPitch* pitch : element.pitches)
            if (const MVShiftSlide* s = pitch ? pitch->Marks().shiftSlide : nullptr; s && s->start == pitch)
                MVWriteShiftSlide(s, writer);
    });
    writer.EndContainer(kMVChunkShiftSlides);
}

void MVWriteStringArticulations(MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkStringArticulations);
    MVConnectionsWalk(score, [&writer](MVBaseNote& element) {
        for (const MVPitch* pitch : element.pitches)
            if (const MVStringArticulation* a = pitch ? pitch->Marks().stringArticulation : nullptr;
                a && a->start == pitch)
                MVWriteStringArticulation(a, writer);
    });
    writer.EndContainer(kMVChunkStringArticulations);
}

// --- Reading ---------------------------------------------------------------

template <class S>
void MVReadSlurs(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedSlur>& slurs)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& child = it.GetChunk();
        // A record that is no container names no notes: nothing to make.
        if (!MVIsRecord(child))
            continue;
        MVLoadedSlur record;
        // The defaults stand for absent fields: no side and no phrase mark. All fields are
        // gathered before the slur is made, so their order in the file does not matter.
        int32_t orientation = MVOrientationAuto;
        int32_t flag = 0;
        for (LSDFReaderChunkIterator<S> f(reader, child); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            switch (field.GetID()) {
            case kMVSlurStart:
                MVReadIntField(field, record.startNoteIndex);
                break;
            case kMVSlurEnd:
                MVReadIntField(field, record.endNoteIndex);
                break;
            case kMVSlurOrientation:
                MVReadIntField(field, orientation);
                break;
            case kMVSlurFlag:
                MVReadIntField(field, flag);
                break;
            default:
                field.Skip();
            }
        }
        // Running out of memory ends the reading without an error, and the slurs already read
        // remain in the score and in the list.
        MVSlur* slur = new (std::nothrow) MVSlur;
        if (!slur)
            return;
        // The score owns the slur from here on. If it cannot be listed, nothing refers to it yet
        // and a plain delete is enough.
        if (!score.slurs.Add(slur)) {
            delete slur;
            return;
        }
        // Only the value 1 makes a phrase mark. A 2 in the file reads as an ordinary slur.
        slur->bPhraseMark = flag == 1;
        if (MVConnectionsSide(orientation)) {
            // The layout is marked dirty only when the side differs from the one the new slur
            // already has. bPlacementSet is set in either case, so the next save writes the side
            // again.
            if (slur->placement != orientation)
                score.bLayoutDirty = true;
            slur->placement = static_cast<MVOrientation>(orientation);
            slur->bPlacementSet = true;
        }
        record.slur = slur;
        // The slur is in score.slurs by now, so it has to go through the score and not through a
        // bare delete.
        if (!slurs.Add(record)) {
            score.DestroySlur(slur);
            return;
        }
    }
}

template <class S>
void MVReadGlissandos(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                      LVector<MVLoadedGlissando>& glissandi)
{
    // The type is needed to create the glissando, so the fields are collected first and the object
    // is made last. A record without a type field hands -1 to the validity check.
    auto read = [&](MVLoadedGlissando& record, LSDFReaderChunk<S>& child) {
        int32_t type = -1;
        for (LSDFReaderChunkIterator<S> f(reader, child); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            if (field.GetID() == kMVGlissandoType)
                MVReadIntField(field, type);
            else if (!MVConnectionsIndexField(field, kMVGlissandoIds, record))
                field.Skip();
        }
        // Refusing before the creation keeps the promise made to MVConnectionsReadList: false
        // means that no object was made.
        if (!MVIsValidGlissandoType(type))
            return false;
        record.connection = score.CreateGlissando(static_cast<MVGlissandoType>(type));
        return record.connection != nullptr;
    };
    MVConnectionsReadList<MVGlissando>(score, reader, chunk, glissandi, read);
}

template <class S>
void MVReadShiftSlides(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                       LVector<MVLoadedShiftSlide>& slides)
{
    // No field is required here. A container without any field still yields a slide with the
    // symbol off, and the binder decides by its indices whether it stays.
    auto read = [&](MVLoadedShiftSlide& record, LSDFReaderChunk<S>& child) {
        bool symbol = false;
        for (LSDFReaderChunkIterator<S> f(reader, child); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            bool b = false;
            if (field.GetID() == kMVShiftSlideSymbol) {
                // The value goes through b so that symbol changes only when the field was read
                // successfully.
                if (MVReadBoolField(field, b))
                    symbol = b;
            } else if (!MVConnectionsIndexField(field, kMVShiftSlideIds, record)) {
                field.Skip();
            }
        }
        record.connection = score.CreateShiftSlide(symbol);
        return record.connection != nullptr;
    };
    MVConnectionsReadList<MVShiftSlide>(score, reader, chunk, slides, read);
}

template <class S>
void MVReadStringArticulations(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                               LVector<MVLoadedStringArticulation>& articulations)
{
    auto read = [&](MVLoadedStringArticulation& record, LSDFReaderChunk<S>& child) {
        int32_t type = -1;
        bool symbol = false;
        int32_t orientation = MVOrientationAuto;
        for (LSDFReaderChunkIterator<S> f(reader, child); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            bool b = false;
            switch (field.GetID()) {
            case kMVStringArticulationType:
                MVReadIntField(field, type);
                break;
            case kMVStringArticulationSymbol:
                if (MVReadBoolField(field, b))
                    symbol = b;
                break;
            case kMVStringArticulationOrientation:
                MVReadIntField(field, orientation);
                break;
            default:
                if (!MVConnectionsIndexField(field, kMVStringArticulationIds, record))
                    field.Skip();
            }
        }
        // Tested against the two types by name, so a missing type, which is still -1, and
        // MVStringArticulationNone are both refused before an object is made, and the cast below
        // gets a known enumerator.
        if (type != MVStringArticulationHammerOn && type != MVStringArticulationPullOff)
            return false;
        MVStringArticulation* a = score.CreateStringArticulation(static_cast<MVStringArticulationType>(type), symbol);
        if (!a)
            return false;
        // The placement is applied after creation, since the creation call takes only the type and
        // the symbol.
        if (MVConnectionsSide(orientation)) {
            if (a->placement != orientation)
                score.bLayoutDirty = true;
            a->placement = static_cast<MVOrientation>(orientation);
            a->bPlacementSet = true;
        }
        record.connection = a;
        return true;
    };
    MVConnectionsReadList<MVStringArticulation>(score, reader, chunk, articulations, read);
}

// --- Binding ---------------------------------------------------------------

void MVBindLoadedSlurs(MVScore& score, LVector<MVLoadedSlur>& slurs, const LVector<MVLoadedNote>& notes)
{
    // Slurs have their own binder because they join notes, not pitches, and because a note may
    // start several of them: there is no test for one already held. With notes 4 and 9 placed, a
    // record 4 to 9 is attached, while 4 to 4 is dropped.
    LVector<MVSlur*> drop;
    for (MVLoadedSlur& record : slurs) {
        MVSlur* slur = record.slur;
        if (!slur || slur->start || slur->end)
            continue;
        MVBaseNote* start = MVConnectionsPlacedNote(notes, record.startNoteIndex);
        MVBaseNote* end = MVConnectionsPlacedNote(notes, record.endNoteIndex);
        // A slur from a note to itself has no arc to draw.
        if (start && end && start != end)
            score.AttachSlur(slur, start, end);
        if (start && slur->start == start && slur->end == end)
            continue;
        // Cleared before the slur is deleted, so the caller's records do not keep a dangling
        // pointer.
        record.slur = nullptr;
        if (!drop.Add(slur))
            score.DestroySlur(slur);
    }
    MVConnectionsDrop(score.slurs, drop);
}

void MVBindLoadedGlissandos(MVScore& score, LVector<MVLoadedGlissando>& glissandi, const LVector<MVLoadedNote>& notes)
{
    MVConnectionsBind<MVGlissando>(score, glissandi, notes);
}

void MVBindLoadedShiftSlides(MVScore& score, LVector<MVLoadedShiftSlide>& slides, const LVector<MVLoadedNote>& notes)
{
    MVConnectionsBind<MVShiftSlide>(score, slides, notes);
}

void MVBindLoadedStringArticulations(MVScore& score, LVector<MVLoadedStringArticulation>& articulations,
                                     const LVector<MVLoadedNote>& notes)
{
    MVConnectionsBind<MVStringArticulation>(score, articulations, notes);
}

// The notes must already stand in their cells, otherwise the binder finds no ends and deletes
// every slur just read. The record list is local and ends here, while the bound slurs live on in
// the score.
void MVLoadSlurs(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                 const LVector<MVLoadedNote>& notes)
{
    LVector<MVLoadedSlur> slurs;
    MVReadSlurs(score, reader, chunk, slurs);
    MVBindLoadedSlurs(score, slurs, notes);
}

void MVLoadGlissandos(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                      const LVector<MVLoadedNote>& notes)
{
    LVector<MVLoadedGlissando> glissandi;
    MVReadGlissandos(score, reader, chunk, glissandi);
    MVBindLoadedGlissandos(score, glissandi, notes);
}

void MVLoadShiftSlides(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                       LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes)
{
    LVector<MVLoadedShiftSlide> slides;
    MVReadShiftSlides(score, reader, chunk, slides);
    MVBindLoadedShiftSlides(score, slides, notes);
}

// Reads and binds in one call, as the other three loaders do. Callers that need to place notes
// between the two steps use the reader and the binder separately.
void MVLoadStringArticulations(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                               LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes)
{
    LVector<MVLoadedStringArticulation> articulations;
    MVReadStringArticulations(score, reader, chunk, articulations);
    MVBindLoadedStringArticulations(score, articulations, notes);
}

// --- Instances -------------------------------------------------------------

#define MV_SCORE_CONNECTIONS_READERS(S)                                                                        \
    template void MVReadSlurs<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVLoadedSlur>&);       \
    template void MVReadGlissandos<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                           \
                                      LVector<MVLoadedGlissando>&);                                            \
    template void MVReadShiftSlides<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                          \
                                       LVector<MVLoadedShiftSlide>&);                                          \
    template void MVReadStringArticulations<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                  \
                                               LVector<MVLoadedStringArticulation>&);
// The reader templates are defined in this source file, so other sources can link only against the
// stream types listed here. Reading from another stream type needs a further line.
MV_SCORE_CONNECTIONS_READERS(LInputStreamFile)
MV_SCORE_CONNECTIONS_READERS(LInputStreamBuffer)
#undef MV_SCORE_CONNECTIONS_READERS
