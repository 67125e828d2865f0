/*
 * Turns the notes of a score into nested tagged records and builds them again from such records.
 * Writing walks bars, staves and voices and gives notes and grace notes one running number, by
 * which a grace record names the element it hangs on. Reading first makes loose objects, one list
 * entry per child record so that list positions match those numbers. MVLoadNotes then places notes
 * in voices, hangs grace notes on their parents and finally attaches the lyrics, each step relying
 * on the one before. Whatever finds no place stays in the loaded list until MVDestroyUnplacedNotes
 * frees it, so that call has to follow the load.
 */
#include "app/files/MVScoreNotes.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/files/MVScoreLyrics.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

enum : uint16_t {
    kMVNoteRecord = 0x2401,
    kMVNoteStave = 0x2402,
    kMVNoteBar = 0x2403,
    kMVNoteVoice = 0x2404,
    kMVNotePosition = 0x2405,
    kMVNoteType = 0x2406,
    kMVNoteDots = 0x2407,
    // Read but not written here: a single accent as a plain integer. The writer uses one
    // kMVNoteArticulation record per mark instead, which also carries offsets.
    kMVNoteOldAccent = 0x2408,
    kMVNoteOrnament = 0x2409,
    kMVNoteOrnamentOffset = 0x2410,
    kMVNoteStem = 0x2411,
    kMVNoteBeam = 0x2412,
    kMVNoteBeamBreak = 0x2413,
    kMVNoteTremolo = 0x2414,
    // Later than the records above: readers before it pass it over and
    // show the rest.
    kMVNoteInvisible = 0x2415,
    kMVNoteArticulation = 0x3483,
    kMVNotePauseMark = 0x24B0,
    kMVNoteArpeggio = 0x24B1,
    kMVNoteSlide = 0x3300,
    kMVNotePitches = 0x2500,
    // The same number as kMVChunkLyrics in MVScoreLyrics.h, because MVReadLyrics reads this
    // container; the two have to stay equal.
    kMVNoteLyrics = 0x1370,
    kMVGraceRecord = 0x24A0,
    // Number of the note or grace note directly before this one in its chain, counted over both
    // kinds together.
    kMVGraceParent = 0x24A1,
    kMVGraceType = 0x24A2,

    kMVPitchRecord = 0x2501,
    kMVPitchShowName = 0x2502,
    kMVPitchStep = 0x2503,
    kMVPitchAccidental = 0x2504,
    // Read but not written here; its value is shifted by MVOldAccidentalOrigin before use.
    kMVPitchOldAccidentalOffset = 0x2505,
    kMVPitchVelocity = 0x2506,
    kMVPitchRestPosition = 0x2507,
    kMVPitchStringPosition = 0x2508,
    kMVPitchAccidentalOffset = 0x2509,
    kMVPitchTie = 0x2510,
    kMVPitchTieDirection = 0x2511,
    kMVPitchFingering = 0x2519,
    kMVPitchNoteHead = 0x251A,
    kMVPitchParenthesized = 0x251B,
    kMVPitchGhost = 0x251C,
    kMVPitchBend = 0x2520,
    kMVPitchColor = 0x2521,

    // These fields lie inside a mark's container. A slide wraps a whole mark container
    // (kMVSlideInner) and puts its line type beside it.
    kMVMarkType = 0x0A00,
    kMVMarkOffsetX = 0x0A01,
    kMVMarkOffsetY = 0x0A02,
    kMVSlideInner = 0x3301,
    kMVSlideLine = 0x3302,
};

// Offsets below this are not worth a field.
constexpr float kMVSmallestMarkOffset = 0.0001f;
// These limits are passed to the range checks of the readers, so that an integer from a file is
// cast to its enum only when it lies inside. If an enum grows, its limit here must grow too, or
// the new values are dropped on load.
constexpr int32_t kMVLastOrnament = MVOrnamentInvertedTurn;
constexpr int32_t kMVMostDots = 3;
constexpr int32_t kMVLastNoteHeadGroup = 8;
constexpr int32_t kMVLastFingerPicking = 13;
constexpr int32_t kMVLastAccent = MVAccentDownBow;

// Older files measured the accidental from another origin, this far apart
// (the single-precision value just below 0.455).
float MVOldAccidentalOrigin()
{
    // Given as bits so that the value does not hang on how a decimal literal is rounded. Copying
    // with memcpy avoids reading an integer through a float pointer, which the language does not
    // allow.
    const uint32_t bits = 0x3EE8F5C2u;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// --- Field helpers: the type is checked before the payload is read ----------

// --- Writing --------------------------------------------------------------------

// The fields notes and grace notes share, up to the ornament.
void MVWriteNoteValue(const MVBaseNote& note, Writer& writer)
{
    writer.WriteInt(kMVNoteType, note.noteType);
    // Dots and ornament are written only when set, so a missing field stands for the value a newly
    // created note has.
    if (note.dots)
        writer.WriteInt(kMVNoteDots, static_cast<int32_t>(note.dots));
    for (const MVArticulationMark* mark = note.articulations.GetHead(); mark; mark = mark->next)
        MVWriteNoteMark(*mark, writer, kMVNoteArticulation);
    // The offset travels with the ornament: without an ornament it is not written, and a reload
    // gives the default offset.
    if (note.ornament != MVOrnamentNone) {
        writer.WriteInt(kMVNoteOrnament, note.ornament);
        writer.WriteFloat(kMVNoteOrnamentOffset, note.ornamentOffset);
    }
}

void MVWritePitches(const MVBaseNote& note, Writer& writer)
{
    // The container is written even when the note has no pitches; on reading, such a note is not
    // placed in a voice.
    writer.StartContainer(kMVNotePitches);
    for (const MVPitch* pitch : note.pitches)
        MVWritePitch(pitch, writer);
    writer.EndContainer(kMVNotePitches);
}

// A bend counts only if at least one point lies from 1 to kHighestStep; points of zero, below or
// above do not count. Writer and reader both ask this, so a flat bend is neither stored nor
// created.
bool MVBendHasPoint(const MVBendInfo& info)
{
    for (int8_t v : info.values)
        if (v >= 1 && v <= MVBendInfo::kHighestStep)
            return true;
    return false;
}

// --- Reading --------------------------------------------------------------------

// The mark is attached or deleted: never left with nobody owning it.
template <class M>
void MVNotesAttachMark(MVScore& score, MVBaseNote& note, M* mark, bool read)
{
    // When read is false the attach is not tried at all. The caller's pointer may be dangling
    // after this call and must not be followed unless the mark is known to be attached.
    if (!read || !score.AttachNoteMark(&note, mark))
        delete mark;
}

template <class S>
void MVReadArticulation(MVScore& score, MVBaseNote& note, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    // With nothrow a failed allocation gives null instead of an exception. The record is then
    // skipped so that the reader can go on with the next one.
    MVArticulationMark* mark = new (std::nothrow) MVArticulationMark;
    if (!mark) {
        chunk.Skip();
        return;
    }
    const bool read = MVReadNoteMark(*mark, reader, chunk);
    // MVReadNoteMark casts any integer it finds to the type, so the range is checked here. The
    // mark may be gone after this call: its next pointer is read below only once the list head has
    // proved to be this mark.
    MVNotesAttachMark(score, note, mark, read && mark->type >= MVAccentStaccato && mark->type <= kMVLastAccent);
    // Attaching puts the mark first; moved last, the list comes back in
    // the order it was written, and a save after a load writes the same.
    if (note.articulations.GetHead() == mark && mark->next) {
        // Traced for marks written as A, B, C: B is attached in front, giving B A, and moved to
        // give A B; then C A B becomes A B C. A mark that is alone in the list needs no move.
        LListIterator<MVArticulationMark> first(mark);
        note.articulations.Detach(first);
        note.articulations.AddTail(mark);
    }
}

// Serves the pause mark and the arpeggio. A record without a type field makes MVReadNoteMark
// return false, and the mark is deleted rather than attached.
template <class M, class S>
void MVReadSlotMark(MVScore& score, MVBaseNote& note, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    M* mark = new (std::nothrow) M;
    if (!mark) {
        chunk.Skip();
        return;
    }
    MVNotesAttachMark(score, note, mark, MVReadNoteMark(*mark, reader, chunk));
}

// Slides into and out of a note come under the same record id, so AttachNoteMark is told nothing
// beyond the mark itself about which of the two it is.
template <class S>
void MVReadSlide(MVScore& score, MVBaseNote& note, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    MVSlideMark* mark = new (std::nothrow) MVSlideMark;
    if (!mark) {
        chunk.Skip();
        return;
    }
    MVNotesAttachMark(score, note, mark, MVReadSlideMark(*mark, reader, chunk));
}

// One pitch record onto the note, with its tie and bend.
template <class S>
void MVReadPitch(MVScore& score, MVBaseNote& note, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    // The step given here is provisional. The real one is kept in a local and set after the loop.
    MVPitch* pitch = MVScore::CreatePitch(35, MVAccidentalNone, kMVDefaultVelocity);
    if (!pitch) {
        chunk.Skip();
        return;
    }
    // Step, tie and bend wait in locals because they are applied only when the whole record is
    // read, whatever order its fields come in. A tieDirection of -1 means the record named none.
    int32_t step = 35;
    bool tied = false;
    int32_t tieDirection = -1;
    bool bend = false;
    MVBendInfo bendInfo;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        int32_t v = 0;
        float f = 0;
        bool b = false;
        switch (field.GetID()) {
        case kMVPitchShowName:
            if (MVReadBoolField(field, b)) {
                pitch->bShowName = b;
                pitch->links[MVPitch::kNameLink].Dirty();
            }
            break;
        case kMVPitchStep:
            MVReadIntField(field, step);
            break;
        case kMVPitchAccidental:
            // Both members take the value, so the preferred accidental agrees with the one that
            // was stored.
            if (MVReadIntField(field, v, MVAccidentalFlat, MVAccidentalDoubleFlat)) {
                pitch->accidental = static_cast<MVAccidentalType>(v);
                pitch->preferredAccidental = pitch->accidental;
            }
            break;
        case kMVPitchAccidentalOffset:
            if (MVReadFloatField(field, f))
                pitch->accidentalOffset = f;
            break;
        case kMVPitchOldAccidentalOffset:
            // Shifts the old measure to the present one and stops at zero. A stored 1.0 becomes
            // about 0.545, while a stored 0.3 lies before the origin and becomes 0.
            if (MVReadFloatField(field, f)) {
                const float origin = MVOldAccidentalOrigin();
                pitch->accidentalOffset = f > origin ? f - origin : 0;
            }
            break;
        case kMVPitchVelocity:
            // A negative velocity is ignored and the default stays; one that is too high is cut to
            // kMVHighestSemitone. Zero is kept, and the step check after the loop needs it to
            // recognise a rest.
            if (MVReadIntField(field, v) && v >= 0)
                pitch->velocity = v > static_cast<int32_t>(kMVHighestSemitone) ? kMVHighestSemitone
                                                                                : static_cast<uint32_t>(v);
            break;
        case kMVPitchRestPosition:
            // Taking a rest position clears the string position. The writer puts the string
            // position after this field, so for a fretted note the value is set again by the next
            // case; in the other order it would be lost.
            if (MVReadIntField(field, v)) {
                pitch->staffPosition = v;
                pitch->tabPosition = -1;
            }
            break;
        case kMVPitchStringPosition:
            // Any negative number is brought to -1, the one value used for no string position.
            if (MVReadIntField(field, v))
                pitch->tabPosition = v < 0 ? -1 : v;
            break;
        case kMVPitchFingering:
            if (MVReadIntField(field, v, MVFingerPickingNone, kMVLastFingerPicking))
                pitch->fingering = static_cast<MVFingerPickingType>(v);
            break;
        case kMVPitchNoteHead:
            if (MVReadIntField(field, v, MVNoteHeadNormal, kMVLastNoteHeadGroup))
                pitch->noteHead = static_cast<MVNoteHeadGroup>(v);
            break;
        case kMVPitchParenthesized:
            if (MVReadBoolField(field, b))
                pitch->bParenthesized = b;
            break;
        case kMVPitchGhost:
            if (MVReadBoolField(field, b))
                pitch->bGhostNote = b;
            break;
        case kMVPitchTie:
            MVReadBoolField(field, tied);
            break;
        case kMVPitchTieDirection:
            MVReadIntField(field, tieDirection, MVOrientationUp, MVOrientationDown);
            break;
        case kMVPitchBend: {
            // Exactly the thirteen points; any other length is damage.
            if (field.GetType() != kLSDFTypeBlob || field.GetLength() != MVBendInfo::kPointCount) {
                field.Skip();
                break;
            }
            // The length was checked on the field header; the second check covers what was really
            // read, since the loop below indexes exactly kPointCount bytes.
            LSizedArray<unsigned char> bytes;
            if (!field.ReadData(bytes) || bytes.GetSize() != MVBendInfo::kPointCount)
                break;
            // The bytes are unsigned and the points signed: a byte of 128 or more turns negative,
            // which MVBendHasPoint does not count as a point.
            for (unsigned k = 0; k < MVBendInfo::kPointCount; ++k)
                bendInfo.values[k] = static_cast<int8_t>(bytes[k]);
            bend = MVBendHasPoint(bendInfo);
            break;
        }
        case kMVPitchColor: {
            // The alpha is dropped because a pitch colour has only three parts. A colour field
            // that fails to read is not skipped as well, since its payload has already been
            // started; only a field of another type is.
            LGuiColorAlpha colour;
            if (field.GetType() == kLSDFTypeColorRGBAUInt8 && field.ReadColorRGBAUInt8(colour))
                pitch->color = LGuiColor{colour.red, colour.green, colour.blue};
            else if (field.GetType() != kLSDFTypeColorRGBAUInt8)
                field.Skip();
            break;
        }
        default:
            field.Skip();
        }
    }
    // A rest keeps the step of rests; any other step lies on the staff.
    if (step < 0 || step > static_cast<int32_t>(kMVHighestPitchStep))
        step = pitch->velocity == 0 && step == static_cast<int32_t>(kMVRestStep) ? step : kMVHighestPitchStep;
    // By now a step off the staff has been replaced: -1 with velocity 90 becomes
    // kMVHighestPitchStep, while kMVRestStep with velocity 0 is kept. This waits for the end of
    // the loop because the velocity may come after the step in the record.
    score.SetPitchValue(pitch, static_cast<uint32_t>(step));
    // Whether the attach succeeded shows in pitch->note. A refused pitch still belongs to this
    // function and is deleted, and its tie and bend are then never made.
    score.AttachPitch(pitch, &note);
    if (pitch->note != &note) {
        delete pitch;
        return;
    }
    if (tied) {
        // The tie is made by the score, which keeps count of its ties. The same pattern as for the
        // pitch follows: if the pitch's marks do not show this tie after the call, it was refused
        // and is deleted here.
        if (MVTie* tie = score.CreateTie()) {
            if (tieDirection >= 0) {
                // The flag marks the direction as the user's own. Without it the layout chooses,
                // and the writer would leave the direction out on the next save.
                tie->orientation = static_cast<MVOrientation>(tieDirection);
                tie->bOrientationSet = true;
            }
            score.SetPitchTie(pitch, tie);
            if (pitch->Marks().tie != tie)
                delete tie;
            score.bLayoutDirty = true;
        }
    }
    if (bend) {
        // Made only for a pitch that is already attached. A bend that does not turn up in the
        // marks was not taken over, so it is freed here.
        if (MVBend* made = MVScore::CreateBend(bendInfo)) {
            score.SetPitchBend(pitch, made);
            if (pitch->Marks().bend != made)
                delete made;
        }
    }
}

// A field both records carry; false for one they do not share.
template <class S>
bool MVReadNoteValueField(MVScore& score, MVBaseNote& note, LSDFReader<S>& reader, LSDFReaderChunk<S>& field)
{
    // True means that the id belongs to this function, not that the value was accepted. Seven
    // dots, for example, lie past kMVMostDots and leave the note unchanged, yet the answer is
    // true, so the caller does not go on to treat the field as its own or as unknown.
    int32_t v = 0;
    float f = 0;
    switch (field.GetID()) {
    case kMVNoteType:
        if (MVReadIntField(field, v, MVNoteTypeDoubleWhole, MVNoteTypeSixtyFourth))
            note.noteType = static_cast<MVNoteType>(v);
        return true;
    case kMVNoteDots:
        if (MVReadIntField(field, v, 0, kMVMostDots)) {
            note.dots = static_cast<uint32_t>(v);
            note.links[MVBaseNote::kOwnLink].Dirty();
        }
        return true;
    case kMVNoteArticulation:
        if (MVIsRecord(field))
            MVReadArticulation(score, note, reader, field);
        return true;
    case kMVNoteOrnament:
        if (MVReadIntField(field, v, MVOrnamentNone, kMVLastOrnament))
            note.ornament = static_cast<MVOrnamentType>(v);
        return true;
    case kMVNoteOrnamentOffset:
        if (MVReadFloatField(field, f))
            note.ornamentOffset = f;
        return true;
    case kMVNotePitches:
        if (MVIsRecord(field)) {
            // Each pitch record is attached to the note as it is read, before the note itself has
            // a voice or a stave. That is why MVLoadNotes must sort some chords again.
            for (LSDFReaderChunkIterator<S> it(reader, field); it.IsValid(); it.StartNextChunk()) {
                if (it->GetID() == kMVPitchRecord && MVIsRecord(it.GetChunk()))
                    MVReadPitch(score, note, reader, it.GetChunk());
                else if (it->GetID() != kMVPitchRecord)
                    it->Skip();
            }
        }
        return true;
    default:
        return false;
    }
}

// Fields shared with grace notes are tried first, then those of a full note. Stave, bar and voice
// go into the entry as plain indices and the lyrics into the common list; the note returned is not
// yet in the score and belongs to the entry.
template <class S>
MVNote* MVReadNoteRecord(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVLoadedNote& entry,
                         LVector<MVLoadedLyric>& lyrics)
{
    MVNote* note = MVScore::CreateNote();
    if (!note) {
        chunk.Skip();
        return nullptr;
    }
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        if (MVReadNoteValueField(score, *note, reader, field))
            continue;
        int32_t v = 0;
        float f = 0;
        switch (field.GetID()) {
        case kMVNoteStave:
            // Not checked here. A negative index turns into a huge unsigned one, -1 into
            // 4294967295, and so fails the comparison with the stave count in MVLoadNotes. Bar and
            // voice below work the same way.
            if (MVReadIntField(field, v))
                entry.staveIndex = static_cast<uint32_t>(v);
            break;
        case kMVNoteBar:
            if (MVReadIntField(field, v))
                entry.barIndex = static_cast<uint32_t>(v);
            break;
        case kMVNoteVoice:
            if (MVReadIntField(field, v))
                entry.voice = static_cast<uint32_t>(v);
            break;
        case kMVNotePosition:
            if (MVReadFloatField(field, f))
                score.SetNotePosition(note, f);
            break;
        case kMVNoteOldAccent:
            // The range check keeps the cast within the accents from MVAccentStaccato to
            // kMVLastAccent; a value outside leaves the note without this accent.
            if (MVReadIntField(field, v) && v >= MVAccentStaccato && v <= kMVLastAccent)
                score.SetNoteAccent(note, static_cast<MVAccentType>(v));
            break;
        case kMVNotePauseMark:
            if (MVIsRecord(field))
                MVReadSlotMark<MVPauseMark>(score, *note, reader, field);
            break;
        case kMVNoteArpeggio:
            if (MVIsRecord(field))
                MVReadSlotMark<MVArpeggioMark>(score, *note, reader, field);
            break;
        case kMVNoteSlide:
            if (MVIsRecord(field))
                MVReadSlide(score, *note, reader, field);
            break;
        case kMVNoteTremolo:
            // 6 to 9 mean nothing; the model refuses them and anything
            // past its types.
            if (MVReadIntField(field, v) && v != MVTremoloNone && MVIsValidTremoloType(v))
                score.SetTremolo(note, static_cast<MVTremoloType>(v));
            break;
        case kMVNoteStem:
            if (MVReadIntField(field, v, MVOrientationUp, MVOrientationAuto)) {
                // The field is written only for a fixed stem, so its mere presence fixes the stem,
                // and both orientations are set to agree.
                note->stemOrientation = static_cast<MVOrientation>(v);
                note->fixedStemOrientation = note->stemOrientation;
                note->bStemFixed = true;
            }
            break;
        case kMVNoteBeam:
            if (MVReadIntField(field, v, MVOrientationUp, MVOrientationAuto))
                note->beamOrientation = static_cast<MVOrientation>(v);
            break;
        case kMVNoteBeamBreak:
            if (MVReadIntField(field, v))
                note->beamBreak = v;
            break;
        case kMVNoteInvisible: {
            bool b = false;
            if (MVReadBoolField(field, b))
                note->bInvisible = b;
            break;
        }
        case kMVNoteLyrics:
            // The lyrics are not hung on the note here. They join one list for the whole chunk and
            // are attached in the last step of MVLoadNotes, when the notes are in their voices.
            MVReadLyrics(score, reader, field, lyrics);
            break;
        default:
            // Unknown ids are passed over, so a record with additional fields still gives its
            // note.
            field.Skip();
        }
    }
    return note;
}

// A record without a type stays an acciaccatura. The parent's number is parked in fileIndex, which
// step 2 of MVLoadNotes takes out and resets; until then that member does not hold the grace
// note's own number.
template <class S>
MVGraceNote* MVReadGraceRecord(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    MVGraceNote* grace = MVScore::CreateGraceNote(MVGraceAcciaccatura);
    if (!grace) {
        chunk.Skip();
        return nullptr;
    }
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        if (MVReadNoteValueField(score, *grace, reader, field))
            continue;
        int32_t v = 0;
        switch (field.GetID()) {
        case kMVGraceParent:
            // Kept until the grace note is placed.
            if (MVReadIntField(field, v))
                grace->fileIndex = v;
            break;
        case kMVGraceType:
            if (MVReadIntField(field, v, MVGraceAcciaccatura, MVGraceAppoggiatura))
                grace->graceType = static_cast<MVGraceNoteType>(v);
            break;
        default:
            field.Skip();
        }
    }
    return grace;
}

// Lays the chord out again by the stave's own order of pitches.
void MVResortPitches(MVScore& score, MVNote& note)
{
    // The pointers are copied first because SetPitchValue may move a pitch within note.pitches,
    // which would upset a walk over the list itself. If the copy runs out of memory the chord
    // keeps the order it has.
    LVector<MVPitch*> pitches;
    for (MVPitch* pitch : note.pitches)
        if (!pitches.Add(pitch))
            return;
    for (MVPitch* pitch : pitches)
        score.SetPitchValue(pitch, pitch->step);
}

// The ties the score counts leave with a note that goes.
void MVReleaseTies(MVScore& score, MVBaseNote& note)
{
    // Covers the note and the whole chain of grace notes behind it. SetPitchTie with null hands
    // back the tie it took off, and deleting that is left to this function.
    for (MVBaseNote* n = &note; n; n = n->graceNotes) {
        for (MVPitch* pitch : n->pitches) {
            if (pitch->Marks().tie)
                delete score.SetPitchTie(pitch, nullptr);
        }
    }
}

} // namespace

// --- Note marks --------------------------------------------------------------------

template <class T>
void MVWriteNoteMark(const MVNoteMark<T>& mark, Writer& writer, uint16_t id)
{
    writer.StartContainer(id);
    writer.WriteInt(kMVMarkType, static_cast<int32_t>(mark.type));
    // The absolute value is compared, so -0.5 is written and 0.00005 is not. A missing offset
    // leaves the reader's mark with the one it was constructed with.
    if (std::fabs(mark.xOffset) >= kMVSmallestMarkOffset)
        writer.WriteFloat(kMVMarkOffsetX, mark.xOffset);
    if (std::fabs(mark.yOffset) >= kMVSmallestMarkOffset)
        writer.WriteFloat(kMVMarkOffsetY, mark.yOffset);
    writer.EndContainer(id);
}

// Returns true only when a type was read; offsets alone do not make a mark. The type is cast
// without a range check, so a caller that needs a valid one has to test it. On false the mark may
// be partly filled.
template <class T, class S>
bool MVReadNoteMark(MVNoteMark<T>& mark, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return false;
    bool typed = false;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        int32_t v = 0;
        float f = 0;
        switch (field.GetID()) {
        case kMVMarkType:
            if (MVReadIntField(field, v)) {
                mark.type = static_cast<T>(v);
                typed = true;
            }
            break;
        case kMVMarkOffsetX:
            if (MVReadFloatField(field, f))
                mark.xOffset = f;
            break;
        case kMVMarkOffsetY:
            if (MVReadFloatField(field, f))
                mark.yOffset = f;
            break;
        default:
            field.Skip();
        }
    }
    return typed;
}

// The nested container has the ordinary mark format, so the common mark functions handle type and
// offsets and only the line type is added here.
void MVWriteSlideMark(const MVSlideMark& mark, Writer& writer, uint16_t id)
{
    writer.StartContainer(id);
    MVWriteNoteMark(mark, writer, kMVSlideInner);
    writer.WriteInt(kMVSlideLine, mark.lineType);
    writer.EndContainer(id);
}

// Needs both the inner mark with its type and a valid line type, in either order. The line is held
// in a local until it has been checked, so an invalid number never reaches the mark.
template <class S>
bool MVReadSlideMark(MVSlideMark& mark, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return false;
    bool typed = false;
    int32_t line = -1;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        if (field.GetID() == kMVSlideInner)
            typed = MVReadNoteMark(mark, reader, field);
        else if (field.GetID() == kMVSlideLine)
            MVReadIntField(field, line);
        else
            field.Skip();
    }
    if (!typed || !MVIsValidLineType(line))
        return false;
    mark.lineType = static_cast<MVLineType>(line);
    return true;
}

// --- Records -------------------------------------------------------------------------

void MVWritePitch(const MVPitch* pitch, Writer& writer)
{
    if (!pitch)
        return;
    writer.StartContainer(kMVPitchRecord);
    if (pitch->bShowName)
        writer.WriteBool(kMVPitchShowName, true);
    writer.WriteInt(kMVPitchStep, static_cast<int32_t>(pitch->step));
    writer.WriteInt(kMVPitchAccidental, pitch->accidental);
    // Goes out under the present id, so that the reader takes it as it stands and does not shift
    // it by the old origin.
    writer.WriteFloat(kMVPitchAccidentalOffset, pitch->accidentalOffset);
    writer.WriteInt(kMVPitchVelocity, static_cast<int32_t>(pitch->velocity));
    // Has to stay ahead of the string position, because reading this field resets the string
    // position to -1.
    writer.WriteInt(kMVPitchRestPosition, pitch->staffPosition);
    writer.WriteInt(kMVPitchStringPosition, pitch->tabPosition);
    writer.WriteInt(kMVPitchFingering, pitch->fingering);
    writer.WriteInt(kMVPitchNoteHead, pitch->noteHead);
    writer.WriteBool(kMVPitchParenthesized, pitch->bParenthesized);
    writer.WriteBool(kMVPitchGhost, pitch->bGhostNote);
    const MVTie* tie = pitch->Marks().tie;
    writer.WriteBool(kMVPitchTie, tie != nullptr);
    // Only the user's direction: the layout fills in the others each time.
    if (tie && tie->bOrientationSet &&
        (tie->orientation == MVOrientationUp || tie->orientation == MVOrientationDown))
        writer.WriteInt(kMVPitchTieDirection, tie->orientation);
    // The blob is always kPointCount bytes long, the one length MVReadPitch accepts.
    const MVBend* bend = pitch->Marks().bend;
    if (bend && MVBendHasPoint(bend->info))
        writer.WriteBlob(kMVPitchBend, bend->info.values, MVBendInfo::kPointCount);
    // The record format wants an alpha and the pitch has none, so it is written as opaque; the
    // reader ignores it.
    const LGuiColorAlpha colour{pitch->color.red, pitch->color.green, pitch->color.blue, 255};
    writer.WriteColorRGBAUInt8(kMVPitchColor, colour);
    writer.EndContainer(kMVPitchRecord);
}

// The three indices come from the caller's walk over the score, not from the note, and they are
// all a reader has to find the voice again. A null note writes nothing.
void MVWriteNote(const MVNote* note, Writer& writer, int32_t voice, int32_t staveIndex, int32_t barIndex)
{
    if (!note)
        return;
    writer.StartContainer(kMVNoteRecord);
    writer.WriteInt(kMVNoteStave, staveIndex);
    writer.WriteInt(kMVNoteBar, barIndex);
    writer.WriteInt(kMVNoteVoice, voice);
    writer.WriteFloat(kMVNotePosition, note->position);
    MVWriteNoteValue(*note, writer);
    const MVNoteMarks& marks = note->Marks();
    // A mark object of type none is treated like no mark and gets no record.
    if (marks.pauseMark && marks.pauseMark->type != MVPauseMarkNone)
        MVWriteNoteMark(*marks.pauseMark, writer, kMVNotePauseMark);
    if (marks.arpeggio && marks.arpeggio->type != MVArpeggioNone)
        MVWriteNoteMark(*marks.arpeggio, writer, kMVNoteArpeggio);
    // Up to two records with the same id can follow one another here, one for each slide.
    if (marks.slideIn)
        MVWriteSlideMark(*marks.slideIn, writer, kMVNoteSlide);
    if (marks.slideOut)
        MVWriteSlideMark(*marks.slideOut, writer, kMVNoteSlide);
    // A two-note tremolo is written once, by the note that starts it.
    if (marks.tremolo && marks.tremolo->note == note && marks.tremolo->type != MVTremoloNone)
        writer.WriteInt(kMVNoteTremolo, marks.tremolo->type);
    if (note->bStemFixed)
        writer.WriteInt(kMVNoteStem, note->fixedStemOrientation);
    // Automatic is left out, as the absence of the field already says it. The stem differs: a
    // fixed stem is written whatever its orientation.
    const MVOrientation beam = note->GetBeamOrientation();
    if (beam != MVOrientationAuto)
        writer.WriteInt(kMVNoteBeam, beam);
    if (note->beamBreak)
        writer.WriteInt(kMVNoteBeamBreak, note->beamBreak);
    if (note->IsInvisibleRest())
        writer.WriteBool(kMVNoteInvisible, true);
    MVWritePitches(*note, writer);
    // The lyrics container is always written, even if it stays empty. The lyrics go out in list
    // order, which is also the order in which they are attached on reading.
    writer.StartContainer(kMVNoteLyrics);
    for (const MVLyric* lyric = note->lyrics.GetHead(); lyric; lyric = lyric->next)
        MVWriteLyric(lyric, writer);
    writer.EndContainer(kMVNoteLyrics);
    writer.EndContainer(kMVNoteRecord);
}

// previousIndex is the number of the element just before in the chain, the note for the first
// grace note and the preceding grace note for the others. It must have been handed out already,
// since the reader accepts only earlier numbers.
void MVWriteGraceNote(const MVGraceNote* grace, Writer& writer, int32_t previousIndex)
{
    if (!grace)
        return;
    writer.StartContainer(kMVGraceRecord);
    MVWriteNoteValue(*grace, writer);
    MVWritePitches(*grace, writer);
    writer.WriteInt(kMVGraceParent, previousIndex);
    writer.WriteInt(kMVGraceType, grace->graceType);
    writer.EndContainer(kMVGraceRecord);
}

// Numbers follow the order of the records. A note with two grace notes gets 0 and they get 1 and
// 2, naming 0 and 1 as their parents; the next note is 3. A record added or left out without
// moving the counter would make later grace notes point at the wrong element.
void MVWriteNotes(MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkNotes);
    int32_t counter = 0;
    const uint32_t barCount = score.barCount;
    const uint32_t staveCount = score.staveCount;
    for (uint32_t b = 0; b < barCount; ++b) {
        for (uint32_t s = 0; s < staveCount; ++s) {
            MVCell* cell = score.GetCell(b, s);
            if (!cell)
                continue;
            for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
                for (MVNote* note = cell->voices[v].notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
                    // Set before the grace notes are written, as the first of them takes its
                    // parent's number from here.
                    note->fileIndex = counter++;
                    MVWriteNote(note, writer, static_cast<int32_t>(v), static_cast<int32_t>(s),
                                static_cast<int32_t>(b));
                    const MVBaseNote* previous = note;
                    for (MVGraceNote* grace = note->graceNotes; grace; grace = grace->graceNotes) {
                        grace->fileIndex = counter++;
                        MVWriteGraceNote(grace, writer, previous->fileIndex);
                        previous = grace;
                    }
                }
            }
        }
    }
    writer.EndContainer(kMVChunkNotes);
}

// --- Reading the chunk ------------------------------------------------------------------

template <class S>
void MVReadNotes(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedNote>& loaded,
                 LVector<MVLoadedLyric>& lyrics)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& child = it.GetChunk();
        // One entry per child, whatever it is. An unknown record or one that could not be made
        // leaves a null note that holds the place, so the record after it still lands at its own
        // number.
        MVLoadedNote entry;
        // A note without a voice field goes to the first voice.
        entry.voice = 0;
        if (child.GetID() == kMVNoteRecord && MVIsRecord(child))
            entry.note = MVReadNoteRecord(score, reader, child, entry, lyrics);
        else if (child.GetID() == kMVGraceRecord && MVIsRecord(child))
            entry.note = MVReadGraceRecord(score, reader, child);
        else if (child.GetID() != kMVNoteRecord && child.GetID() != kMVGraceRecord)
            child.Skip();
        if (!loaded.Add(entry)) {
            // Without room the numbering would slip: stop here.
            delete entry.note;
            break;
        }
    }
}

void MVLoadNotes(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                 LVector<MVLoadedNote>& loaded)
{
    // Steps 1 and 2 look only at entries added by this call, from first up to end.
    const uint64_t first = loaded.GetCount();
    LVector<MVLoadedLyric> lyrics;
    MVReadNotes(score, reader, chunk, loaded, lyrics);
    const uint64_t end = loaded.GetCount();
    // 1. Notes into their voices.
    for (uint64_t i = first; i < end; ++i) {
        const MVLoadedNote& entry = loaded[i];
        // Every note of the model has a pitch, a rest its silent one: a
        // record without any is damage.
        if (!entry.note || entry.note->GetNoteClassType() != MVNoteClassNote || entry.note->pitches.GetCount() == 0)
            continue;
        // A note passed over here keeps a null voice, which is how MVDestroyUnplacedNotes knows it
        // later.
        if (entry.barIndex >= score.barCount || entry.staveIndex >= score.staveCount ||
            entry.voice >= MVCell::kVoiceCount)
            continue;
        MVCell* cell = score.GetCell(entry.barIndex, entry.staveIndex);
        if (!cell)
            continue;
        MVNote* note = static_cast<MVNote*>(entry.note);
        score.AttachNote(note, &cell->voices[entry.voice]);
        // The pitches were sorted while the note had no stave. On tablature and percussion staves
        // that order may not hold, so the chord is laid out again; a single pitch has nothing to
        // sort. The voice test leaves out a note whose attach was refused.
        const MVStave* stave = score.GetStave(entry.staveIndex);
        if (note->voice && note->pitches.GetCount() >= 2 && stave &&
            (stave->staffType == MVStaffTypeTablature || stave->staffType == MVStaffTypePercussion))
            MVResortPitches(score, *note);
    }
    // 2. Grace notes onto the element before them. Only an earlier entry
    // can be named, so no chain can come back to itself.
    for (uint64_t i = first; i < end; ++i) {
        MVBaseNote* object = loaded[i].note;
        if (!object || object->GetNoteClassType() != MVNoteClassGraceNote)
            continue;
        MVGraceNote* grace = static_cast<MVGraceNote*>(object);
        // Takes the parked parent number and clears the member at once, also for grace notes that
        // turn out not to be placeable.
        const int32_t parentIndex = grace->fileIndex;
        grace->fileIndex = -1;
        // Entry 5 may name entry 4, but not itself or entry 6.
        if (parentIndex < 0 || static_cast<uint64_t>(parentIndex) < first || static_cast<uint64_t>(parentIndex) >= i)
            continue;
        MVBaseNote* parent = loaded[static_cast<uint64_t>(parentIndex)].note;
        // An element holds one direct grace note, so a second one naming the same parent is
        // refused and stays unplaced. The parent need not be in a voice: the grace note then hangs
        // on a loose note and is destroyed with it.
        if (!parent || parent->graceNotes || grace->graceNotes || grace->pitches.GetCount() == 0)
            continue;
        score.AttachGraceNote(grace, parent);
    }
    // 3. Lyrics onto their notes, now that the notes are in their voices.
    MVAttachLoadedLyrics(score, lyrics, loaded);
}

void MVDestroyUnplacedNotes(MVScore& score, LVector<MVLoadedNote>& loaded)
{
    // Decide every one before any goes: a grace note's chain test reads
    // the element before it, which may be one of those destroyed.
    LVector<MVBaseNote*> unplaced;
    for (const MVLoadedNote& entry : loaded) {
        MVBaseNote* object = entry.note;
        if (!object)
            continue;
        // A note is placed when it has a voice. A grace note is placed when its host points back
        // at it, even if that host is itself about to go.
        bool placed;
        if (object->GetNoteClassType() == MVNoteClassNote) {
            placed = static_cast<MVNote*>(object)->voice != nullptr;
        } else {
            const MVGraceNote* grace = static_cast<MVGraceNote*>(object);
            placed = grace->host && grace->host->graceNotes == grace;
        }
        if (!placed && !unplaced.Add(object))
            break;
    }
    // Each goes with the grace chain it holds; what hangs further in a
    // chain is never a root of its own, so nothing is freed twice.
    for (MVBaseNote* object : unplaced) {
        // Ties are taken off while the pitches still exist, so that the score's count is right
        // before the note is destroyed.
        MVReleaseTies(score, *object);
        score.DestroyNote(object);
    }
    // Placed notes now belong to the score. Emptying the list drops its pointers to them and to
    // the notes just freed.
    loaded.SetCount(0);
}

// The template bodies live in this .cpp, so other files can link only against the instances named
// here. A further mark type needs a line in this list, and a further stream type a use of the
// macro.
#define MV_SCORE_NOTES_READERS(S)                                                                              \
    template bool MVReadNoteMark<MVAccentType, S>(MVNoteMark<MVAccentType>&, LSDFReader<S>&, LSDFReaderChunk<S>&); \
    template bool MVReadNoteMark<MVPauseMarkType, S>(MVNoteMark<MVPauseMarkType>&, LSDFReader<S>&,              \
                                                     LSDFReaderChunk<S>&);                                     \
    template bool MVReadNoteMark<MVArpeggioType, S>(MVNoteMark<MVArpeggioType>&, LSDFReader<S>&,                \
                                                    LSDFReaderChunk<S>&);                                      \
    template bool MVReadNoteMark<MVSlideType, S>(MVNoteMark<MVSlideType>&, LSDFReader<S>&, LSDFReaderChunk<S>&);   \
    template bool MVReadSlideMark<S>(MVSlideMark&, LSDFReader<S>&, LSDFReaderChunk<S>&);                       \
    template void MVReadNotes<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVLoadedNote>&,         \
                                 LVector<MVLoadedLyric>&);
MV_SCORE_NOTES_READERS(LInputStreamFile)
MV_SCORE_NOTES_READERS(LInputStreamBuffer)
#undef MV_SCORE_NOTES_READERS

template void MVWriteNoteMark<MVAccentType>(const MVNoteMark<MVAccentType>&, Writer&, uint16_t);
// The writer works with one stream type, so only the mark type varies. MVWriteSlideMark uses the
// slide instance through the mark that a slide is built on.
template void MVWriteNoteMark<MVPauseMarkType>(const MVNoteMark<MVPauseMarkType>&, Writer&, uint16_t);
template void MVWriteNoteMark<MVArpeggioType>(const MVNoteMark<MVArpeggioType>&, Writer&, uint16_t);
template void MVWriteNoteMark<MVSlideType>(const MVNoteMark<MVSlideType>&, Writer&, uint16_t);
