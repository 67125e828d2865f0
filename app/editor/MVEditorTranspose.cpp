// Transposing the selected bars, or the whole score, by an interval or into
// a key; staves linked with a transposed stave keep the same music.

#include <cstdint>
#include <new>

#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/editor/MVTransposeDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"
#include "mac/dialogs/LAlert.h"

namespace {

// Sharps count up, flats down.
int MVKeyFifths(MVKeyType key) { return key <= MVKeyLastSharp ? key : MVKeyLastSharp - key; }

MVKeyType MVKeyFromFifths(int fifths) { return static_cast<MVKeyType>(fifths >= 0 ? fifths : MVKeyLastSharp - fifths); }

bool MVIsKey(int key) { return key >= MVKeyC && key <= MVKeyLastFlat; }

// The key moved by shift fifths, taken round the circle until it has at
// most seven sharps or flats.
MVKeyType MVShiftKey(MVKeyType key, int shift)
{
    if (!MVIsKey(key))
        return key;
    int fifths = MVKeyFifths(key) + shift;
    while (fifths >= 8)
        fifths -= 12;
    while (fifths < -7)
        fifths += 12;
    return MVKeyFromFifths(fifths);
}

// The semitones from the tonic of one key to that of another; a tritone
// counts as down when the nearest way is asked for.
int MVKeyChangeSemitones(MVKeyType from, MVKeyType to, int direction)
{
    const int d = static_cast<int>(arKeyMajorTonicSemitone[to]) - static_cast<int>(arKeyMajorTonicSemitone[from]);
    if (d == 0)
        return 0;
    const int up = d > 0 ? d : d + 12;
    const int down = up - 12;
    if (direction == 1)
        return up;
    if (direction == 0)
        return up < -down ? up : down;
    return down;
}

struct MVKeyRegion {
    MVCell* cell;
    MVKeyType key;
};

} // namespace

void MVEditorView::TransposeLinkedCell(int keyShift, int semitones, bool changeKeys, LList<MVLinked<MVCell>>& cells)
{
    for (MVLinked<MVCell>* linked = cells.GetHead(); linked; linked = linked->next) {
        MVCell* cell = linked->item;
        if (!cell)
            continue;
        const MVKeyType key = changeKeys && keyShift != 0 ? MVShiftKey(cell->key, keyShift) : cell->key;
        DoCommand(new (std::nothrow) MVSetKeyCommand(pScore, cell, key, true, semitones));
    }
}

void MVEditorView::CmTranspose()
{
    if (!pScore)
        return;
    CloseRadialMenu();
    MVScore& score = *pScore;
    PView* parent = pMainDialog ? pMainDialog->GetHostView() : nullptr;

    const bool range = HasBarSelection() && nBarSelectionStart >= 0 &&
                       static_cast<uint32_t>(nBarSelectionStart) < score.barCount;
    const int32_t first = range ? nBarSelectionStart : -1;
    const uint32_t count = range ? nBarSelectionCount : score.barCount;
    int32_t stave = range ? nBarSelectionStave : -1;
    if (stave >= 0 && static_cast<uint32_t>(stave) >= score.staveCount)
        return;

    int lowest = 0;
    int highest = 0;
    score.GetValidTranspositionRange(lowest, highest, first < 0 ? UINT32_MAX : static_cast<uint32_t>(first), count,
                                     stave < 0 ? UINT32_MAX : static_cast<uint32_t>(stave));
    if (highest < lowest) {
        LAlert alert(parent, "The current score cannot be transposed", "Transpose");
        alert.SetButtonText(0, "OK");
        alert.Run();
        return;
    }

    MVTransposeDialog dialog(parent, lowest, highest);
    if (!dialog.Run())
        return;

    if (dialog.nTargetKey < 0) {
        const int semitones = dialog.nInterval;
        if (semitones == 0)
            return;
        MVStave* one = stave >= 0 ? score.GetStave(static_cast<uint32_t>(stave)) : nullptr;
        if (!one || one->linkedStaves.GetCount() == 0) {
            DoCommand(new (std::nothrow) MVTransposeCommand(pScore, semitones, first, count, stave));
            return;
        }
        MVLinkedGroup group(commandStack, "Transpose");
        DoCommand(new (std::nothrow) MVTransposeCommand(pScore, semitones, first, count, stave));
        for (MVStave* linked : one->linkedStaves)
            if (linked && linked->index < score.staveCount)
                DoCommand(new (std::nothrow) MVTransposeCommand(pScore, semitones, first, count,
                                                                static_cast<int32_t>(linked->index)));
        return;
    }

    const MVKeyType target = static_cast<MVKeyType>(dialog.nTargetKey);
    const uint32_t firstBar = first < 0 ? 0 : static_cast<uint32_t>(first);
    uint64_t endBar = static_cast<uint64_t>(firstBar) + count;
    if (first < 0 || endBar > score.barCount)
        endBar = score.barCount;
    const uint32_t firstStave = stave < 0 ? 0 : static_cast<uint32_t>(stave);
    const uint32_t endStave = stave < 0 ? score.staveCount : firstStave + 1;

    // Empty when no stave needs a change.
    MVLinkedGroup group(commandStack, "Transpose by Key");
    for (uint32_t s = firstStave; s < endStave; ++s) {
        MVCell* start = score.GetCell(firstBar, s);
        if (!start || !MVIsKey(start->key) || start->key == target)
            continue;
        const MVKeyType from = start->key;
        const int semitones = MVKeyChangeSemitones(from, target, dialog.nDirection);
        const int keyShift = MVKeyFifths(target) - MVKeyFifths(from);
        const bool changeKeys = keyShift != 0 && dialog.bChangeKeySignatures;

        // The key regions are found before anything changes: an earlier
        // region taking a later one's key must not hide that later one.
        LVector<MVKeyRegion> regions;
        const MVCell* previous = nullptr;
        for (uint64_t b = firstBar; b < endBar; ++b) {
            MVCell* cell = score.GetCell(static_cast<uint32_t>(b), s);
            if (!cell)
                continue;
            if (!previous || cell->key != previous->key)
                regions.Add(MVKeyRegion{cell, cell->key});
            previous = cell;
        }

        // With every stave in the range the linked staves take their own
        // turn; repeating the change on them would move them twice.
        const bool followLinked = stave >= 0 && score.GetStave(s) && score.GetStave(s)->linkedStaves.GetCount() != 0;
        for (const MVKeyRegion& region : regions) {
            const MVKeyType key = changeKeys ? MVShiftKey(region.key, keyShift) : region.key;
            DoCommand(new (std::nothrow) MVSetKeyCommand(pScore, region.cell, key, true, semitones));
            if (!followLinked)
                continue;
            LList<MVLinked<MVCell>> linked;
            score.GetLinkedCells(*region.cell, linked);
            TransposeLinkedCell(keyShift, semitones, changeKeys, linked);
        }
    }
}
