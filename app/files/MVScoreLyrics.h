#pragma once

// The lyric records: the syllables of a note inside its note record
// (0x1370 holding one 0x1371 per lyric), the free lyrics the clipboard
// carries without their notes (0x1380), and the step that hangs the read
// lyrics on their notes once the notes are in the score.

#include <cstdint>

#include "app/files/MVLoadedNote.h"
#include "app/files/MVScoreBindings.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVLyric;
class MVScore;

enum : uint16_t {
    kMVChunkLyrics = 0x1370,
    kMVChunkLyric = 0x1371,
    kMVChunkFreeLyric = 0x1380,
};

// A lyric as read: its binding names the note by index; the lyric is the
// record's until it is attached.
struct MVLoadedLyric {
    MVLoadedCellBinding binding;
    MVLyric* lyric = nullptr;
};

// A lyric of the clipboard with the voice of the note it was copied from
// (-1 when the record gave none).
struct MVLoadedFreeLyric {
    MVLoadedLyric loaded;
    int32_t voice = -1;
};

// One lyric record 0x1371; nothing for a null lyric or one without text.
void MVWriteLyric(const MVLyric* lyric, LSDFWriter<LOutputStreamByteArray>& writer);
// One free lyric record 0x1380 with the voice of its note; nothing for a
// voice past 3 or a lyric that would not be written.
void MVWriteLyric(const MVLyric* lyric, uint32_t voice, LSDFWriter<LOutputStreamByteArray>& writer);

// One 0x1371 record: the lyric is made when the verse is 0 to 5 and it has
// text or an extender; otherwise the record comes back without one.
template <class S>
MVLoadedLyric MVReadLyric(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
// A 0x1370 list: one record appended per 0x1371 child that made a lyric.
template <class S>
void MVReadLyrics(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedLyric>& lyrics);
// One 0x1380 record, appended only with a voice of 0 to 3 and a lyric.
template <class S>
void MVReadFreeLyric(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                     LVector<MVLoadedFreeLyric>& lyrics);
// A 0x1370 container of free lyrics (clipboard data).
template <class S>
void MVReadLyrics(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                  LVector<MVLoadedFreeLyric>& lyrics);

// Each read lyric onto the note its binding names, at the end of that
// note's lyrics, in the order read. A lyric whose note does not resolve,
// is a grace note or never reached a voice is deleted. The vector is
// emptied: afterwards it owns nothing.
void MVAttachLoadedLyrics(MVScore& score, LVector<MVLoadedLyric>& lyrics, const LVector<MVLoadedNote>& notes);
// Deletes the lyrics of records that were never attached and empties the
// vector.
void MVDestroyLoadedLyrics(LVector<MVLoadedLyric>& lyrics);
void MVDestroyLoadedLyrics(LVector<MVLoadedFreeLyric>& lyrics);
