/*
 * Saves and brings back the horizontal places of a cell's notes and marks, in two independent
 * ways. The exact way, CaptureCellLayout and RestoreCellLayout, stores each position beside the
 * address of its note or mark and writes it back only where the same items are still present, each
 * list being judged on its own. The relative way stores an unbound mark's place as ratios between
 * neighbouring notes, so that the mark can be placed again after those notes or the bar width have
 * changed. That record keeps pointers to the notes and reads their positions when it is applied,
 * so it has to be captured before the notes move, applied after, and the notes must still exist
 * then.
 */
#include "app/layout/MVCellMarkPositions.h"

#include <cmath>

#include "app/model/MVScore.h"

namespace {

// Two ends of a span closer together than this count as one point, which keeps MVCellMarkRatio
// from dividing by zero or nearly zero.
constexpr float kMVCellMarkTolerance = 0.0001f;

// The bar's tempo marks belong to the cell of the first stave.
bool MVCellMarkHoldsTempoMarks(const MVCell& cell)
{
    // False for a cell without a bar or stave, so callers may follow cell.bar once this has
    // returned true.
    return cell.bar && cell.stave && cell.stave->index == 0;
}

// Sized to the list; both empty when memory ran out, which no restore
// matches unless the list is empty too.
bool MVCellMarkSize(LVector<float>& out, LVector<const void*>& items, uint64_t count)
{
    out.SetSize(count);
    items.SetSize(count);
    if (out.GetCount() == count && items.GetCount() == count)
        return true;
    // Emptying both keeps their lengths equal, which the restore functions check before using a
    // place found in one list as an index into the other.
    out.SetCount(0);
    items.SetCount(0);
    return false;
}

// The place of item among the captured ones, looked for from hint on (the
// one after the last found), so that a list in its captured order costs
// one comparison an item; count when it was not captured.
uint64_t MVCellMarkFind(const LVector<const void*>& items, const void* item, uint64_t hint)
{
    // The hint may equal n after the last item was found; the modulo wraps it to 0. With an empty
    // list the loop never runs, so there is no modulo by zero and the result is 0, which is also
    // the count.
    const uint64_t n = items.GetCount();
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t i = (hint + k) % n;
        if (items[i] == item)
            return i;
    }
    return n;
}

// Every item of the list among the captured ones: the list is the one
// captured, in whatever order.
template <class T, class Next>
bool MVCellMarkSameItems(T* head, const LVector<const void*>& items, uint64_t count, Next next)
{
    // Equal counts matter: the walk below only proves that each live item was captured, and a
    // captured item since removed would go unnoticed without this test. Captured addresses are
    // compared but never followed, so an item deleted since does no harm here.
    if (count != items.GetCount())
        return false;
    uint64_t hint = 0;
    for (T* m = head; m; m = next(m)) {
        const uint64_t i = MVCellMarkFind(items, m, hint);
        if (i == items.GetCount())
            return false;
        hint = i + 1;
    }
    return true;
}

void MVCellMarkCaptureNotes(const MVVoice& voice, LVector<float>& out, LVector<const void*>& items)
{
    if (!MVCellMarkSize(out, items, voice.notes.GetCount()))
        return;
    // The two arrays run in parallel: out[i] is the position of the note whose address is
    // items[i]. They were sized from the list's count, so the walk relies on that count matching
    // the links.
    uint64_t i = 0;
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next), ++i) {
        out[i] = n->position;
        items[i] = n;
    }
}

template <class T>
void MVCellMarkCaptureList(const LList<T>& marks, LVector<float>& out, LVector<const void*>& items)
{
    if (!MVCellMarkSize(out, items, marks.GetCount()))
        return;
    uint64_t i = 0;
    for (const T* m = marks.GetHead(); m; m = static_cast<const T*>(m->next), ++i) {
        out[i] = m->binding.x;
        items[i] = m;
    }
}

// False, and nothing changed, when the list holds other marks than those
// captured.
template <class T>
bool MVCellMarkRestoreList(LList<T>& marks, const LVector<float>& in, const LVector<const void*>& items)
{
    auto next = [](T* m) { return static_cast<T*>(m->next); };
    // The whole list is checked before the first write, which is what makes the restore all or
    // nothing. It also means that the lookup below cannot miss and needs no test of its own.
    if (in.GetCount() != items.GetCount() || !MVCellMarkSameItems(marks.GetHead(), items, marks.GetCount(), next))
        return false;
    uint64_t hint = 0;
    for (T* m = marks.GetHead(); m; m = next(m)) {
        hint = MVCellMarkFind(items, m, hint);
        m->binding.x = in[hint++];
        m->link.Dirty();
    }
    return true;
}

float MVCellMarkRatio(float x, float from, float to)
{
    // Gives 0 at from and 1 at to, and is not clamped, so an x outside the span gives a ratio
    // below 0 or above 1. For x = 30 between 20 and 60 it is 10 / 40 = 0.25. A span of no width
    // gives the middle, 0.5.
    return std::fabs(from - to) < kMVCellMarkTolerance ? 0.5f : (x - from) / (to - from);
}

template <class T>
void MVCellMarkCaptureRangeMarks(const MVScore& score, const MVCell& cell, const LVector<T*>& marks,
                                 LVector<MVRangeMarkLayout>& out)
{
    out.SetSize(marks.GetCount());
    if (out.GetCount() != marks.GetCount()) {
        out.SetCount(0);
        return;
    }
    for (uint64_t i = 0; i < marks.GetCount(); ++i) {
        score.StoreRangeMarkLayoutPosition(marks[i], &cell, out[i]);
        // The mark's address is the key by which the restore finds this entry, whatever order the
        // marks are in by then.
        out[i].mark = marks[i];
    }
}

// Only when the cell holds the marks of the kind that were captured.
template <class T>
void MVCellMarkRestoreRangeMarks(MVScore& score, const MVCell& cell, LVector<T*>& marks,
                                 const LVector<MVRangeMarkLayout>& in)
{
    const uint64_t n = in.GetCount();
    if (marks.GetCount() != n || n == 0)
        return;
    auto find = [&](const T* mark, uint64_t hint) {
        for (uint64_t k = 0; k < n; ++k)
            if (in[(hint + k) % n].mark == mark)
                return (hint + k) % n;
        return n;
    };
    // A first pass only looks the marks up, so that a single unknown one ends the call before
    // anything has been written; the second pass then repeats the same lookups and restores.
    uint64_t hint = 0;
    for (uint64_t i = 0; i < n; ++i) {
        hint = find(marks[i], hint);
        if (hint == n)
            return;
        ++hint;
    }
    hint = 0;
    for (uint64_t i = 0; i < n; ++i) {
        hint = find(marks[i], hint);
        score.RestoreRangeMarkLayoutPosition(marks[i], &cell, in[hint++]);
    }
}

} // namespace

void MVScore::CaptureCellLayout(const MVCell& cell, MVCellLayout& out) const
{
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
        MVCellMarkCaptureNotes(cell.voices[v], out.notes[v], out.noteItems[v]);
    MVCellMarkCaptureList(cell.cellTexts, out.cellTexts, out.cellTextItems);
    MVCellMarkCaptureList(cell.dynamics, out.dynamics, out.dynamicsItems);
    MVCellMarkCaptureList(cell.chords, out.chords, out.chordItems);
    if (MVCellMarkHoldsTempoMarks(cell)) {
        MVCellMarkCaptureList(cell.bar->dynamicTempos, out.tempoMarks, out.tempoMarkItems);
    } else {
        // The layout may be reused from another cell, so old tempo entries are cleared rather than
        // left behind.
        out.tempoMarks.SetCount(0);
        out.tempoMarkItems.SetCount(0);
    }
    const MVCellRangeMarks& marks = cell.Marks();
    MVCellMarkCaptureRangeMarks(*this, cell, marks.hairpins, out.hairpins);
    MVCellMarkCaptureRangeMarks(*this, cell, marks.octaveMarks, out.octaveMarks);
    MVCellMarkCaptureRangeMarks(*this, cell, marks.pedalLines, out.pedalLines);
    MVCellMarkCaptureRangeMarks(*this, cell, marks.guitarLines, out.guitarLines);
    MVCellMarkCaptureRangeMarks(*this, cell, marks.vibratos, out.vibratos);
}

void MVScore::RestoreCellLayout(MVCell& cell, const MVCellLayout& layout)
{
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
        MVVoice& voice = cell.voices[v];
        const LVector<float>& stored = layout.notes[v];
        const LVector<const void*>& items = layout.noteItems[v];
        auto next = [](MVNote* n) { return static_cast<MVNote*>(n->next); };
        // A voice that gained, lost or exchanged a note since is not the
        // one captured; one sorted otherwise since gets each position back
        // on its own note.
        if (stored.GetCount() != items.GetCount() ||
            !MVCellMarkSameItems(voice.notes.GetHead(), items, voice.notes.GetCount(), next))
            continue;
        if (!stored.IsEmpty()) {
            uint64_t hint = 0;
            bool moved = false;
            for (MVNote* n = voice.notes.GetHead(); n; n = next(n)) {
                hint = MVCellMarkFind(items, n, hint);
                // The comparison has to come before the assignment, and is exact: any difference
                // at all counts as a move.
                moved = moved || n->position != stored[hint];
                n->position = stored[hint++];
            }
            // Notes back where they stood need no layout: a key tried on
            // one bar and then the next would lay out every bar it reaches.
            if (moved) {
                voice.MarkChanged();
                bLayoutDirty = true;
            }
        }
        // Sorting waits until the loop is over, since the loop follows the next links. It also
        // runs when no note moved, but not for a voice skipped above.
        voice.SortNotes();
    }
    // The restore stands first because it does the work; the second test only decides whether a
    // layout is needed. An empty list matches an empty capture and returns true, and must not ask
    // for one. Unlike notes, marks ask for a layout even when their x comes back unchanged.
    if (MVCellMarkRestoreList(cell.cellTexts, layout.cellTexts, layout.cellTextItems) && !layout.cellTexts.IsEmpty())
        bLayoutDirty = true;
    if (MVCellMarkRestoreList(cell.dynamics, layout.dynamics, layout.dynamicsItems) && !layout.dynamics.IsEmpty())
        bLayoutDirty = true;
    if (MVCellMarkRestoreList(cell.chords, layout.chords, layout.chordItems) && !layout.chords.IsEmpty())
        bLayoutDirty = true;
    // The holder test comes first because the next operand follows cell.bar.
    if (MVCellMarkHoldsTempoMarks(cell) &&
        MVCellMarkRestoreList(cell.bar->dynamicTempos, layout.tempoMarks, layout.tempoMarkItems) &&
        !layout.tempoMarks.IsEmpty())
        bLayoutDirty = true;
    if (cell.HasRangeMarks()) {
        MVCellRangeMarks& marks = *cell.EditMarks();
        MVCellMarkRestoreRangeMarks(*this, cell, marks.hairpins, layout.hairpins);
        MVCellMarkRestoreRangeMarks(*this, cell, marks.octaveMarks, layout.octaveMarks);
        MVCellMarkRestoreRangeMarks(*this, cell, marks.pedalLines, layout.pedalLines);
        MVCellMarkRestoreRangeMarks(*this, cell, marks.guitarLines, layout.guitarLines);
        MVCellMarkRestoreRangeMarks(*this, cell, marks.vibratos, layout.vibratos);
    }
}

bool MVCell::CaptureMarkRelativePosition(float x, MVRelativePosition& out) const
{
    if (!bar)
        return false;
    uint32_t time = 0;
    // The same x is measured over two spans, from the note before it to the note after it, and
    // from the note before it to that note's successor in its own list. The cell's left edge, 0,
    // and the body width stand in for missing notes. With x = 80, before at 40, after at 90 and
    // the successor at 120, ratioToAfter is 40 / 50 = 0.8 and ratioToNext is 40 / 80 = 0.5.
    MVNote* before = FindNoteBefore(x, time);
    MVNote* after = FindNoteAfter(x, time);
    const float p0 = before ? before->position : 0.0f;
    const float p1 = after ? after->position : bar->bodyWidth;
    const MVNote* next = before ? static_cast<const MVNote*>(before->next) : nullptr;
    const float q = next ? next->position : bar->bodyWidth;
    out.before = before;
    out.after = after;
    out.ratioToAfter = MVCellMarkRatio(x, p0, p1);
    out.ratioToNext = MVCellMarkRatio(x, p0, q);
    return true;
}

template <class T>
void MVCell::CaptureCellMarkRelativePosition(const LList<T>& marks, LVector<MVCellMarkRelativePosition>& out) const
{
    // Entries are appended to whatever out already holds.
    for (T* m = marks.GetHead(); m; m = static_cast<T*>(m->next)) {
        // A bound mark follows its note wherever the note goes.
        if (m->binding.note)
            continue;
        MVCellMarkRelativePosition entry;
        if (!CaptureMarkRelativePosition(m->binding.x, entry.position))
            continue;
        entry.mark = m;
        out.Add(entry);
    }
}

// The template's body is in this source file, so other sources can link only against the types
// instantiated here; a further mark type needs its own line.
template void MVCell::CaptureCellMarkRelativePosition<MVCellText>(const LList<MVCellText>&,
                                                                   LVector<MVCellMarkRelativePosition>&) const;
template void MVCell::CaptureCellMarkRelativePosition<MVDynamics>(const LList<MVDynamics>&,
                                                                   LVector<MVCellMarkRelativePosition>&) const;
template void MVCell::CaptureCellMarkRelativePosition<MVChord>(const LList<MVChord>&,
                                                                LVector<MVCellMarkRelativePosition>&) const;
template void MVCell::CaptureCellMarkRelativePosition<MVDynamicTempo>(const LList<MVDynamicTempo>&,
                                                                       LVector<MVCellMarkRelativePosition>&) const;

void MVCell::CaptureCellMarkRelativeLayout(MVCellMarkRelativeLayout& out) const
{
    CaptureCellMarkRelativePosition(cellTexts, out.cellTexts);
    CaptureCellMarkRelativePosition(dynamics, out.dynamics);
    CaptureCellMarkRelativePosition(chords, out.chords);
    if (HasRangeMarks()) {
        MVCellRangeMarks& marks = *const_cast<MVCell*>(this)->EditMarks();
        CaptureRangeMarkRelativePosition(marks.hairpins, out.hairpins);
        CaptureRangeMarkRelativePosition(marks.octaveMarks, out.octaveMarks);
        CaptureRangeMarkRelativePosition(marks.pedalLines, out.pedalLines);
        CaptureRangeMarkRelativePosition(marks.guitarLines, out.guitarLines);
        CaptureRangeMarkRelativePosition(marks.vibratos, out.vibratos);
    }
    if (MVCellMarkHoldsTempoMarks(*this))
        CaptureCellMarkRelativePosition(bar->dynamicTempos, out.tempoMarks);
}

float MVScore::ComputeCellMarkPositionX(const MVRelativePosition& position, float bodyWidth) const
{
    // Positions are read from the notes now, not from the capture. If before has moved to 50 and
    // after to 110, a ratioToAfter of 0.8 gives 50 + 60 * 0.8 = 98. Without an after note, the
    // successor of before is looked up afresh and paired with ratioToNext. Failing that too, the
    // span runs to the body width, the same end that ratioToAfter was measured against when no
    // after note was found.
    const float p0 = position.before ? position.before->position : 0.0f;
    float x;
    if (position.after) {
        x = p0 + (position.after->position - p0) * position.ratioToAfter;
    } else if (const MVBaseNote* next = position.before ? MVGetNextNoteInCurrentBarVoice(*position.before) : nullptr) {
        x = p0 + (next->GetBarPosition() - p0) * position.ratioToNext;
    } else {
        x = p0 + (bodyWidth - p0) * position.ratioToAfter;
    }
    // A NaN passes this test, as every comparison with it is false, and for the same reason fails
    // x > 0 below and becomes 0. Writing the last test as x < 0 would let it through.
    if (x > bodyWidth)
        x = bodyWidth;
    // Also what no number would give.
    return x > 0 ? x : 0.0f;
}

void MVScore::LayoutCellMarkByRelativePosition(LVector<MVCellMarkRelativePosition>& marks, float bodyWidth)
{
    for (MVCellMarkRelativePosition& entry : marks) {
        if (!entry.mark)
            continue;
        entry.mark->binding.x = ComputeCellMarkPositionX(entry.position, bodyWidth);
        entry.mark->link.Dirty();
    }
}

// Notes must already stand at their new positions, and bodyWidth must be the new width, since both
// are used to turn the stored ratios back into places.
void MVScore::LayoutAllCellMarksByRelativePosition(MVCellMarkRelativeLayout& layout, float bodyWidth)
{
    LayoutCellMarkByRelativePosition(layout.cellTexts, bodyWidth);
    LayoutCellMarkByRelativePosition(layout.dynamics, bodyWidth);
    LayoutCellMarkByRelativePosition(layout.chords, bodyWidth);
    LayoutCellMarkByRelativePosition(layout.tempoMarks, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.hairpins, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.octaveMarks, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.pedalLines, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.guitarLines, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.vibratos, bodyWidth);
}
