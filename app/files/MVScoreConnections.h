#pragma once

// The connection chunks of the score file: slurs (0x2700, note to note),
// glissandi (0x3100), shift slides (0x3500) and string articulations
// (0x3507), the last three pitch to pitch. Notes are named by their note
// index, pitches by their place among their note's pitches, lowest first.
//
// The writers walk the notes in note-index order, each note followed by
// its grace chain, so that a connection that starts on a grace note is
// written as well as one that starts on a note.

#include <cstdint>

#include "app/files/MVLoadedNote.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVGlissando;
class MVScore;
class MVShiftSlide;
class MVSlur;
class MVStringArticulation;

// A slur as read: already in the score's list, bound to nothing yet.
struct MVLoadedSlur {
    int32_t startNoteIndex = -1;
    int32_t endNoteIndex = -1;
    MVSlur* slur = nullptr;
};

// A pitch connection as read, in the score's vector of its kind and bound
// to nothing yet.
template <class C>
struct MVLoadedPitchConnection {
    int32_t startNoteIndex = -1;
    int32_t endNoteIndex = -1;
    int32_t startPitchIndex = -1;
    int32_t endPitchIndex = -1;
    C* connection = nullptr;
};

struct MVLoadedGlissando : MVLoadedPitchConnection<MVGlissando> {};
struct MVLoadedShiftSlide : MVLoadedPitchConnection<MVShiftSlide> {};
struct MVLoadedStringArticulation : MVLoadedPitchConnection<MVStringArticulation> {};

// --- Writing ---------------------------------------------------------------
// One record each; nothing when an end is missing or is not a note of the
// score numbered by the notes chunk of this save.

void MVWriteSlur(const MVSlur* slur, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteGlissando(const MVGlissando* glissando, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteShiftSlide(const MVShiftSlide* slide, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteStringArticulation(const MVStringArticulation* articulation, LSDFWriter<LOutputStreamByteArray>& writer);

// The whole top-level chunks, after the notes chunk numbered the notes.
void MVWriteSlurs(MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteGlissandos(MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteShiftSlides(MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteStringArticulations(MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);

// --- Reading ---------------------------------------------------------------
// Every child of the chunk is one record; the objects are made (in the
// score's list of their kind) and left unbound. A glissando or string
// articulation of a type outside its table makes nothing.

template <class S>
void MVReadSlurs(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedSlur>& slurs);
template <class S>
void MVReadGlissandos(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                      LVector<MVLoadedGlissando>& glissandi);
template <class S>
void MVReadShiftSlides(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                       LVector<MVLoadedShiftSlide>& slides);
template <class S>
void MVReadStringArticulations(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                               LVector<MVLoadedStringArticulation>& articulations);

// --- Binding ---------------------------------------------------------------
// Each record's object onto the notes or pitches it names. Both ends must
// be notes the load placed in the score, and two different ones (two
// different pitches); an object that cannot be bound leaves the score and
// is deleted, since nothing could show it or write it again. Afterwards
// every record's object is null or bound.

void MVBindLoadedSlurs(MVScore& score, LVector<MVLoadedSlur>& slurs, const LVector<MVLoadedNote>& notes);
void MVBindLoadedGlissandos(MVScore& score, LVector<MVLoadedGlissando>& glissandi, const LVector<MVLoadedNote>& notes);
void MVBindLoadedShiftSlides(MVScore& score, LVector<MVLoadedShiftSlide>& slides, const LVector<MVLoadedNote>& notes);
void MVBindLoadedStringArticulations(MVScore& score, LVector<MVLoadedStringArticulation>& articulations,
                                     const LVector<MVLoadedNote>& notes);

// The score file's loaders: read, then bind.
void MVLoadSlurs(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                 const LVector<MVLoadedNote>& notes);
void MVLoadGlissandos(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                      const LVector<MVLoadedNote>& notes);
void MVLoadShiftSlides(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                       LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes);
void MVLoadStringArticulations(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                               LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes);
