#pragma once

// The notes chunk of the score file (0x2400): note and grace-note records
// with their pitches and note marks, numbered in the walk that every later
// chunk uses to name a note, and the loading that places them in the score.

#include <cstdint>

#include "app/files/MVLoadedNote.h"
#include "app/files/MVScoreLyrics.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVScore;
class MVNote;
class MVGraceNote;
class MVPitch;
class MVSlideMark;
template <class T>
class MVNoteMark;

// The whole notes chunk: bars, staves, voices 0 to 3, each voice's notes,
// each note followed by its grace chain. Every element gets its running
// index in fileIndex, where the writers of later chunks find it.
void MVWriteNotes(MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);

// One note record 0x2401; nothing for a null note.
void MVWriteNote(const MVNote* note, LSDFWriter<LOutputStreamByteArray>& writer, int32_t voice, int32_t staveIndex,
                 int32_t barIndex);
// One grace-note record 0x24A0 naming the element before it in its chain
// by its note index; nothing for a null grace note.
void MVWriteGraceNote(const MVGraceNote* grace, LSDFWriter<LOutputStreamByteArray>& writer, int32_t previousIndex);
// One pitch record 0x2501; nothing for a null pitch.
void MVWritePitch(const MVPitch* pitch, LSDFWriter<LOutputStreamByteArray>& writer);

// A note-mark record under id: type and the offsets that are not zero.
template <class T>
void MVWriteNoteMark(const MVNoteMark<T>& mark, LSDFWriter<LOutputStreamByteArray>& writer, uint16_t id);
// True when the record gave a type (the last one read decides); offsets
// are stored as read. The type is not checked against its vocabulary:
// the model's attach does that.
template <class T, class S>
bool MVReadNoteMark(MVNoteMark<T>& mark, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

// A slide-mark record: the inner note-mark record, then the line type.
void MVWriteSlideMark(const MVSlideMark& mark, LSDFWriter<LOutputStreamByteArray>& writer, uint16_t id);
// True only with a type and a line type of 0 to 2; the line type is
// stored only then.
template <class S>
bool MVReadSlideMark(MVSlideMark& mark, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

// Every child of the chunk becomes one entry of loaded, in file order: the
// notes and grace notes are created with their pitches, ties, bends and
// marks, and nothing is attached to a voice. A grace note keeps the note
// index of the element before it in its fileIndex until it is placed. The
// notes' lyrics are appended to lyrics, which owns them until they are
// attached.
template <class S>
void MVReadNotes(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedNote>& loaded,
                 LVector<MVLoadedLyric>& lyrics);

// MVReadNotes, then the notes go into their voices and the grace notes
// onto the element before them: only an earlier entry whose element has no
// grace note yet takes one. A note or grace note without a pitch is not
// placed. What cannot be placed stays in its entry. Last the lyrics go onto
// their notes, in the order read; those of notes not placed are deleted.
void MVLoadNotes(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                 LVector<MVLoadedNote>& loaded);

// At the end of a load: destroys every loaded note that is in no voice and
// every grace note in no chain, with what hangs on them, and empties
// loaded. Placed notes are the score's and stay.
void MVDestroyUnplacedNotes(MVScore& score, LVector<MVLoadedNote>& loaded);
