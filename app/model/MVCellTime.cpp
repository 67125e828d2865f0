/*
 * Turns the place of a mark in a cell into a time, and lists marks in the order of those times.
 * The time comes from adding up note durations in each voice up to the mark. The sorted list asks
 * for it once per mark and then sorts on the stored result.
 */
#include <algorithm>

#include "app/model/MVBar.h"
#include "app/model/MVNoteTime.h"

uint32_t MVGetTimePositionInCell(const MVCell& cell, const MVCellBinding& binding)
{
    // A bound mark stands at its note.
    const float x = binding.note ? binding.note->GetBarPosition() : binding.x;
    // The voice that gets furthest decides. With notes at 0, 1 and 2 lasting 480 each, an unbound
    // mark at 1.5 passes two of them and gets 960.
    uint32_t latest = 0;
    for (const MVVoice& voice : cell.voices) {
        uint32_t time = 0;
        for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
            // A bound mark gets the start of its note, so this returns before the duration is
            // added.
            if (note == binding.note)
                return time;
            if (note->GetBarPosition() > x)
                break;
            const int32_t duration = MVComputeNoteDuration(note);
            time += duration > 0 ? static_cast<uint32_t>(duration) : 0;
        }
        latest = std::max(latest, time);
    }
    return latest;
}

template <class T>
void MVCell::GetSortedBindingItems(const LList<T>& list, LVector<MVTimedBindingItemRef<T>>& out)
{
    const uint64_t first = out.GetCount();
    for (const T* mark = list.GetHead(); mark; mark = static_cast<const T*>(mark->next)) {
        if (!mark->cell)
            continue;
        MVTimedBindingItemRef<T> ref;
        ref.item = const_cast<T*>(mark);
        ref.time = MVGetTimePositionInCell(*mark->cell, mark->binding);
        if (!out.Add(ref))
            return;
    }
    // Entries the caller already had in out stay in front, unsorted; marks of equal time keep
    // their list order.
    std::stable_sort(out.begin() + first, out.end());
}

template void MVCell::GetSortedBindingItems<MVDynamics>(const LList<MVDynamics>&,
                                                        LVector<MVTimedBindingItemRef<MVDynamics>>&);
template void MVCell::GetSortedBindingItems<MVDynamicTempo>(const LList<MVDynamicTempo>&,
                                                            LVector<MVTimedBindingItemRef<MVDynamicTempo>>&);
