#pragma once

// Free lyrics on the clipboard: syllables copied without their notes, each
// with its voice and the number of the note it came from, inside the
// copied-objects container. The pasteboard is outside input: reading checks
// every record and takes nothing from a payload with a bad one.

#include <cstddef>
#include <cstdint>

#include "app/files/MVScoreLyrics.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"
#include "library/core/LVector.h"

class MVLyric;
class MVScore;

// One lyric to copy and the voice of its note.
struct MVFreeLyricEntry {
    MVLyric* lyric = nullptr;
    uint32_t voice = 0;
};

// The free-lyrics record for the entries, their notes numbered from 0 on
// first use through the notes' file indexes (which the caller has set to
// -1). Lyrics of grace notes are left out; a lyric with empty text leaves
// its voice only. The number of entries written.
uint64_t MVWriteFreeLyrics(const LVector<MVFreeLyricEntry>& entries, LSDFWriter<LOutputStreamByteArray>& writer);
// The whole clipboard container; false (out empty) when nothing was
// written or memory ran out.
bool MVFreeLyricsBytes(const LVector<MVFreeLyricEntry>& entries, LSizedArray<unsigned char>& out);

// The bytes open as a copied-objects container with a free-lyrics record.
bool MVHasFreeLyrics(const unsigned char* data, size_t size);
// Every record checked (lengths, verse 0-5, voice 0-3, note numbers below
// the record count, text length, finite font sizes and offsets); false
// with out empty when one fails. out's lyrics are the caller's.
bool MVReadFreeLyricsClipboard(MVScore& score, const unsigned char* data, size_t size,
                               LVector<MVLoadedFreeLyric>& out);
