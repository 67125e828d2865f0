#pragma once

// The clipboard data of the editor's Copy and Cut: three private pasteboard
// types, each one tagged-chunk container of file type 6, version 3, put on
// the pasteboard as the only flavour of its one item. A container is a
// partial score written by the score file's own element writers: bars
// first, then the notes with running indices, then what is attached to
// them, naming the notes by those indices.
//
// The editor view hands the copies what it holds: the score, the bar
// selection and the selection list of node links.

#include <cstdint>

#include "app/scene/MVPickableIterator.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVScore;
class PPasteboard;

constexpr const char* kMVClipboardBarsType = "DuvezizClipboardData";
constexpr const char* kMVClipboardStaffType = "DuvezizClipboardStaffData";
constexpr const char* kMVClipboardSelectionType = "DuvezizSelectedClipboardData";

constexpr uint32_t kMVClipboardFileType = 6;
constexpr uint16_t kMVClipboardFileVersion = 3;

// The chunks only the clipboard has.
enum : uint16_t {
    kMVChunkClipboardStaffHeader = 0x2D00,
    kMVClipboardStaffHeaderStave = 0x2D01,
    kMVChunkClipboardBarMarker = 0x2CF1,
    kMVClipboardBarMarkerKind = 0x2CF2,
    kMVClipboardBarMarkerX = 0x2CF3,
};

// The editor's bar selection: a stave, or -1 for all staves; the first
// bar, or -1 for none; the number of bars.
struct MVClipboardBarSelection {
    int32_t stave = -1;
    int32_t firstBar = -1;
    uint32_t barCount = 0;

    bool HasBars() const { return firstBar >= 0 && barCount != 0; }
};

// --- The containers ------------------------------------------------------------
// Each writes a whole container (header to trailer) into bytes; false when
// the writer failed, and the bytes are then no container. Copying changes
// nothing in the score but the notes' file indices: every note is first
// given none, so that a mark naming a note the copy did not write names
// nothing.

// Bars firstBar to firstBar + barCount - 1 across every stave; bars past
// the score's last are skipped.
bool MVWriteBarClipboard(MVScore& score, uint32_t firstBar, uint32_t barCount, LSizedArray<unsigned char>& bytes);
// The same bars on one stave, written as stave 0; false for a stave the
// score does not have.
bool MVWriteStaffClipboard(MVScore& score, uint32_t stave, uint32_t firstBar, uint32_t barCount,
                           LSizedArray<unsigned char>& bytes);
// The selected objects from the position on, the list being in score
// order. copied tells whether anything worth pasting was written (a note,
// a free lyric or a mark; slurs and tuplets alone are not).
bool MVWriteSelectionClipboard(MVScore& score, const LListIterator<MVListableNodeLink>& from,
                               LSizedArray<unsigned char>& bytes, bool& copied);

// --- Copies onto the pasteboard ---------------------------------------------------
// Each clears the pasteboard and puts its container as the one flavour of
// one item; true when it did. A copy whose container could not be written,
// or a selection copy that copied nothing, leaves the pasteboard as it was.

bool MVBarCopy(PPasteboard* pasteboard, MVScore& score, const MVClipboardBarSelection& selection);
bool MVStaffCopy(PPasteboard* pasteboard, MVScore& score, const MVClipboardBarSelection& selection);
bool MVSelectedCopy(PPasteboard* pasteboard, MVScore& score, const LListIterator<MVListableNodeLink>& from);

enum class MVClipboardCopyKind { None, Bars, Staff, Selection };

// The editor's Copy: with no live selected node (the list empty, or its
// first entry without a node) and selected bars, a bar copy for all staves
// or a staff copy for one; otherwise, with selected objects, the list is
// sorted into score order and copied. put tells whether the pasteboard
// took new data.
MVClipboardCopyKind MVClipboardCopy(PPasteboard* pasteboard, MVScore& score, const MVClipboardBarSelection& bars,
                                    LList<MVListableNodeLink>& selection, bool& put);
