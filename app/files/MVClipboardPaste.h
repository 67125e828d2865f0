#pragma once

// Reading the editor's clipboard data back: each reader opens the bytes of
// one private pasteboard type as a tagged-chunk container of file type 6
// and turns it into loose objects, bars not yet in the score and a
// loaded-data collection. False, with nothing read, when the bytes are
// empty or no such container. The bars read are the caller's; so are the
// collection's objects until a command takes them over.
//
// The data is outside input: every index it holds is checked before use
// here or by the paste commands.

#include <cstddef>
#include <cstdint>

#include "app/files/MVLoadedData.h"
#include "library/core/LVector.h"

class MVBar;
class MVScore;

// Bar data: every bar with exactly one cell per stave of the score (cell
// records past them dropped), every other chunk into the collection.
// copiedStaves: the cells read per bar, at most the score's stave count.
// Damaged data is refused whole: false, with nothing left in the outputs
// (also for the two readers below).
bool MVReadBarClipboard(MVScore& score, const unsigned char* data, size_t size, LVector<MVBar*>& bars,
                        MVLoadedDataBaseCollection& loaded, uint32_t& copiedStaves);

// Staff data, read in the parts asked for (null skips a part): the copied
// stave index of the header (-1 without one or when negative), the bars
// with as many cells as the data holds, the other chunks.
bool MVReadStaffClipboard(MVScore& score, const unsigned char* data, size_t size, int32_t* copiedStave,
                          LVector<MVBar*>* bars, MVLoadedDataBaseCollection* loaded);

// Selection data.
bool MVReadSelectionClipboard(MVScore& score, const unsigned char* data, size_t size, MVLoadedSelectionData& loaded);

// Destroys detached bars and empties the vector.
void MVDestroyLoadedBars(MVScore& score, LVector<MVBar*>& bars);

// --- The bars a staff paste makes ----------------------------------------------

// Why a staff paste is refused before anything is asked.
enum class MVStaffPasteCheck {
    Ok,
    NoCopiedStave,   // the data names no stave
    NoBars,          // no bar was read
    StaveOutOfRange, // a copied bar has no cell at the copied stave
    TargetOutOfRange // no target stave, or the selected run leaves the score
};

// copiedStave must name a cell of every copied bar, targetStave a stave of
// the score, and the run first to first + selected - 1 must lie in it.
MVStaffPasteCheck MVCheckStaffPaste(const MVScore& score, int32_t copiedStave, const LVector<MVBar*>& bars,
                                    int32_t targetStave, int32_t first, uint32_t selected);

// The answers of the staff paste's question when more bars were copied
// than are selected.
enum MVStaffPasteAnswer : int {
    kMVStaffPasteCancel = 0,
    kMVStaffPasteSelectedOnly = 1,
    kMVStaffPasteOverwrite = 2,
    kMVStaffPasteInsertAll = 3,
};

// The new bar count and the count of score bars they replace for an
// answer of the options dialog (any answer when copied <= selected).
// Overwriting replaces the copied count of bars, but never bars past the
// score's end nor fewer than the selected ones. False for a cancel.
bool MVStaffPasteCounts(int answer, uint32_t selected, uint32_t copied, uint32_t first, uint32_t barCount,
                        uint32_t& newCount, uint32_t& replaced);

// Fills the sized target: clones of the copied bars (a cell per stave of
// the score), empty bars past them. A clone's cell at the target stave
// takes the key of the copied stave and its clef with takeCopiedClef, else
// the clef of the score's cell at bar first + i where there is one.
// Entries stay null where memory ran out. The caller owns the bars.
void MVPopulatePasteBars(MVScore& score, int32_t first, LVector<MVBar*>& target, const LVector<MVBar*>& copied,
                         unsigned targetStave, unsigned copiedStave, bool takeCopiedClef);
// Moves the pitches of each loaded note in bar i (below barCount) by the
// difference of the clef offsets, copied clef less the score's at bar
// first + i on the target stave, so that the note keeps its staff line;
// steps are held to 0-74.
void MVAdjustLoadedNotes(const MVScore& score, int32_t first, LVector<MVLoadedNote>& notes, unsigned targetStave,
                         const LVector<MVBar*>& copied, unsigned barCount, unsigned copiedStave);
