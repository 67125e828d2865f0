/*
 * Keeps a score's list of bars and the data that depends on bar order. Bars are built or cloned
 * detached, enter and leave the list through AttachBars and DetachBars, and can be destroyed only
 * while detached. Both list changes end in RenumberBars, which resets indices and measure numbers
 * and empties the bar stamp log, because logged indices may no longer fit. Clef and key edits run
 * forward along one stave until a cell differs, while tempo is looked up backward from a bar to
 * the nearest tempo mark. The stamp logs let a caller ask what changed after a tick, provided the
 * log still reaches back that far.
 */
#include <algorithm>
#include <new>

#include "app/model/MVArrayUtil.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"

namespace {

// The stamp logs keep their entries in tick order: those after a tick are
// a tail, found by halving.
template <class Entry>
uint64_t MVStampLogFirstAfter(const LVector<Entry>& log, uint64_t since)
{
    // Entries at the tick itself count as already seen, hence <= in the test. With ticks 3, 5, 5,
    // 8 and since 5, mid 2 moves lo to 3, mid 3 moves hi to 3, and 3 is returned. An empty log, or
    // one with nothing later, gives its count, so the callers' loops do not run.
    uint64_t lo = 0, hi = log.GetCount();
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (log[mid].tick <= since)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The indices added to out from first on, sorted and each once.
void MVStampLogSortUnique(LVector<uint32_t>& out, uint64_t first)
{
    // Entries before first belong to the caller and are neither sorted nor compared; the kept ==
    // first test keeps the loop from reading one of them. With first 1, {9, 4, 2, 4} becomes {9,
    // 2, 4}.
    std::sort(out.begin() + first, out.end());
    uint64_t kept = first;
    for (uint64_t i = first; i < out.GetCount(); ++i)
        if (kept == first || out[kept - 1] != out[i])
            out[kept++] = out[i];
    out.SetCount(kept);
}

// Drops the entries up to a tick; what is asked about before it is no
// longer listed.
template <class Entry>
void MVStampLogTrim(LVector<Entry>& log, uint64_t& floorTick, uint64_t upTo)
{
    uint64_t drop = 0;
    while (drop < log.GetCount() && log[drop].tick <= upTo)
        ++drop;
    // When nothing is dropped the floor stays put, since the log still answers for the older
    // ticks.
    if (drop == 0)
        return;
    for (uint64_t i = drop; i < log.GetCount(); ++i)
        log[i - drop] = log[i];
    log.SetCount(log.GetCount() - drop);
    if (upTo > floorTick)
        floorTick = upTo;
}

// A bar with n new cells, or null when memory ran out.
MVBar* MVScoreBarsNewBar(float bodyWidth, uint32_t n)
{
    MVBar* bar = new (std::nothrow) MVBar(bodyWidth);
    if (!bar)
        return nullptr;
    if (n == 0)
        return bar;
    MVCell** cells = new (std::nothrow) MVCell*[n]();
    if (!cells) {
        delete bar;
        return nullptr;
    }
    // The bar takes the array while its slots are still null, and cellCount rises one cell at a
    // time, so the count never covers an empty slot. The cells are deleted one by one on failure.
    // Their stave is left for the caller to set.
    bar->cells.Adopt(cells);
    for (uint32_t i = 0; i < n; ++i) {
        cells[i] = new (std::nothrow) MVCell;
        if (!cells[i]) {
            for (uint32_t k = 0; k < i; ++k)
                delete cells[k];
            delete bar;
            return nullptr;
        }
        cells[i]->bar = bar;
        ++bar->cellCount;
    }
    return bar;
}

// The lyrics on the notes of a bar: they leave the score's count with the
// bar and come back with it.
uint32_t MVScoreBarsLyrics(const MVBar& bar)
{
    // Counted in 64 bits and capped at the end, so a huge bar gives UINT32_MAX instead of wrapping
    // to a small number.
    uint64_t n = 0;
    for (uint32_t c = 0; c < bar.cellCount; ++c)
        if (const MVCell* cell = bar.cells[c])
            for (const MVVoice& voice : cell->voices)
                for (const MVBaseNote* note = voice.notes.GetHead(); note; note = note->next)
                    if (note->GetNoteClassType() == MVNoteClassNote)
                        n += static_cast<const MVNote*>(note)->lyrics.GetCount();
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

} // namespace

MVCell* MVScore::GetCell(uint32_t barIndex, uint32_t staveIndex) const
{
    const MVBar* bar = GetBar(barIndex);
    return bar ? bar->GetCell(staveIndex) : nullptr;
}

bool MVScore::IsBarLaidOut(const MVBar* bar) const
{
    // The index is compared with barCount before it is used, so a detached or stale index does not
    // read past the list.
    return bar && bar->system && bar->index < barCount && bars[bar->index] == bar;
}

MVBar* MVScore::CreateBar(float bodyWidth)
{
    // One cell per stave, in stave order, which is the shape AttachBars demands. The bar is not in
    // the list yet and the caller holds it.
    MVBar* bar = MVScoreBarsNewBar(bodyWidth, staveCount);
    if (!bar)
        return nullptr;
    for (uint32_t i = 0; i < staveCount; ++i)
        bar->cells[i]->stave = staves[i];
    return bar;
}

MVBar* MVScore::CreateBar(unsigned cellCount)
{
    // There are never fewer cells than staves, but there may be more: with 2 staves and cellCount
    // 4, cells 2 and 3 get no stave here. AttachBars takes a bar only when its cell count equals
    // the stave count.
    const uint32_t n = cellCount > staveCount ? cellCount : staveCount;
    MVBar* bar = MVScoreBarsNewBar(0, n);
    if (!bar)
        return nullptr;
    for (uint32_t i = 0; i < staveCount; ++i)
        bar->cells[i]->stave = staves[i];
    return bar;
}

void MVScore::LogBarStamp(const MVBar* bar, uint64_t tick)
{
    // The score is reached through the bar's system and page. A bar that cannot be traced to a
    // place in a score's list has no index worth logging, so just the tick is kept, and
    // BarStampsListed then answers false for anything earlier.
    MVScore* score = bar && bar->system && bar->system->page ? bar->system->page->score : nullptr;
    if (!score || bar->index >= score->barCount || score->bars[bar->index] != bar) {
        s_unlistedBarStamp = tick;
        return;
    }
    LVector<BarStamp>& log = score->barStamps;
    // Repeated stamps of one bar in a row share an entry, whose tick moves forward; being the last
    // entry, it keeps the log in order. Stamps of A, B, A still make three entries, and the reader
    // removes the duplicate.
    if (!log.IsEmpty() && log[log.GetCount() - 1].bar == bar) {
        log[log.GetCount() - 1].tick = tick;
        return;
    }
    if (log.GetCount() >= kBarStampLogLimit || !log.Add(BarStamp{bar->index, bar, tick})) {
        // Full: the log starts again after this stamp.
        log.SetCount(0);
        score->barStampFloor = tick;
    }
}

void MVScore::LogUnlistedBarStamp()
{
    s_unlistedBarStamp = MVNodeLink::Tick();
}

void MVScore::ForgetBarStamps()
{
    // Raising the floor to the present tick matters as much as emptying the log: otherwise an
    // empty log would read as "nothing changed" to a caller asking about an earlier tick.
    barStamps.SetCount(0);
    barStampFloor = MVNodeLink::Tick();
}

bool MVScore::BarStampsListed(uint64_t since) const
{
    // Ask this before relying on GetBarStampsSince, which does not look at the floor or at
    // unlisted stamps itself. On false the caller has to look at the bars by other means.
    return since >= barStampFloor && s_unlistedBarStamp <= since;
}

bool MVScore::GetBarStampsSince(uint64_t since, LVector<uint32_t>& out) const
{
    const uint64_t first = out.GetCount();
    for (uint64_t i = MVStampLogFirstAfter(barStamps, since); i < barStamps.GetCount(); ++i) {
        // The logged pointer is compared but not followed, so an entry whose bar has been deleted
        // does no harm. A false return means out could not grow; it may then hold some unsorted
        // additions.
        const BarStamp& s = barStamps[i];
        // A bar gone since, or another at its index: the scan that follows
        // a change of the bars looks at all of them anyway.
        if (s.index < barCount && bars[s.index] == s.bar && !out.Add(s.index))
            return false;
    }
    MVStampLogSortUnique(out, first);
    return true;
}

void MVScore::TrimBarStamps(uint64_t upTo)
{
    MVStampLogTrim(barStamps, barStampFloor, upTo);
}

void MVScore::IndexStampLog::Log(uint32_t index, uint64_t tick)
{
    if (!entries.IsEmpty() && entries[entries.GetCount() - 1].index == index) {
        entries[entries.GetCount() - 1].tick = tick;
        return;
    }
    if (entries.GetCount() >= kBarStampLogLimit || !entries.Add(Entry{index, tick})) {
        // Full: the log starts again after this stamp.
        entries.SetCount(0);
        floor = tick;
    }
}

bool MVScore::IndexStampLog::GetSince(uint64_t since, LVector<uint32_t>& out) const
{
    const uint64_t first = out.GetCount();
    // Indices come back as they were logged, without a check against the present number of systems
    // or pages, so the caller must check the range before using them.
    for (uint64_t i = MVStampLogFirstAfter(entries, since); i < entries.GetCount(); ++i)
        if (!out.Add(entries[i].index))
            return false;
    MVStampLogSortUnique(out, first);
    return true;
}

void MVScore::IndexStampLog::Trim(uint64_t upTo)
{
    MVStampLogTrim(entries, floor, upTo);
}

namespace {

bool MVScoreStampIndex(LVector<uint64_t>& stamps, uint32_t count, MVScore::IndexStampLog& log, uint32_t index,
                       uint64_t tick)
{
    // Grows to the full count at once when that covers the index, otherwise just far enough: count
    // 8 and index 5 give 8 stamps, count 4 and index 5 give 6. The size is tested again
    // afterwards, so a stamp that found no room is neither written nor logged.
    if (stamps.GetCount() <= index)
        stamps.SetSize(count > index ? count : index + 1);
    if (index >= stamps.GetCount())
        return false;
    stamps[index] = tick;
    log.Log(index, tick);
    return true;
}

} // namespace

bool MVScore::StampSystem(uint32_t index, uint64_t tick)
{
    return MVScoreStampIndex(systemStamps, systemCount, systemStampLog, index, tick);
}

bool MVScore::StampPage(uint32_t index, uint64_t tick)
{
    return MVScoreStampIndex(pageStamps, pageCount, pageStampLog, index, tick);
}

void MVScore::RenumberBars(uint32_t from)
{
    // Logged indices may be those of other bars now.
    ForgetBarStamps();
    // Bars that moved lengthen or shorten the range marks across them.
    ForgetRangeMarkSpan();
    // Stands after the two calls above because removing the last bars leaves from equal to
    // barCount: nothing needs a number then, but the logs and spans are stale all the same.
    if (from >= barCount)
        return;
    int64_t n = 1;
    if (from > 0) {
        const MVBar* previous = bars[from - 1];
        // A previous bar numbered -1 counts as its index plus one. Otherwise numbering continues
        // from it: a bar numbered 10 with 4 measures makes the next one 14. The sum is kept in 64
        // bits and narrowed when stored.
        const int64_t base = previous->measureNumber == -1 ? static_cast<int64_t>(from - 1) + 1
                                                           : previous->measureNumber;
        n = base + previous->GetMeasureCount();
    }
    for (uint32_t i = from; i < barCount; ++i) {
        MVBar* bar = bars[i];
        bar->index = i;
        bar->measureNumber = static_cast<int32_t>(n);
        n += bar->GetMeasureCount();
    }
}

bool MVScore::AttachBars(MVBar** newBars, unsigned count, unsigned at)
{
    // All or nothing: each check and the allocation come before the list changes, so on false the
    // score is as it was and the bars still belong to the caller. A position past the end means
    // append.
    if (!newBars || count == 0)
        return false;
    // Each bar is marked as it is checked, so that one given twice is seen
    // without comparing every pair; the marks go again on failure.
    unsigned checked = 0;
    for (; checked < count; ++checked) {
        MVBar* bar = newBars[checked];
        if (!bar || bar->index != kMVIndexNone || bar->cellCount != staveCount)
            break;
        bar->index = 0;
    }
    // Runs on success too, because the size limit and the allocation below can still fail and must
    // leave the bars looking detached. RenumberBars gives the real indices later.
    for (unsigned k = 0; k < checked; ++k)
        newBars[k]->index = kMVIndexNone;
    if (checked < count)
        return false;
    const uint64_t total = static_cast<uint64_t>(barCount) + count;
    if (total > 0xFFFFFFFFu)
        return false;
    if (at > barCount)
        at = barCount;
    // Capacity doubles, with 16 as the least, unless more is needed: 16 full slots plus 20 new
    // bars need 36, which beats 32. Since total already fits in 32 bits, the cap cannot cut the
    // room below it.
    if (total > barCapacity) {
        uint64_t room = static_cast<uint64_t>(barCapacity) * 2;
        if (room < total)
            room = total;
        if (room < 16)
            room = 16;
        if (room > 0xFFFFFFFFu)
            room = 0xFFFFFFFFu;
        MVBar** block = new (std::nothrow) MVBar*[room]();
        if (!block)
            return false;
        for (uint32_t i = 0; i < barCount; ++i)
            block[i] = bars[i];
        bars.Adopt(block);
        barCapacity = static_cast<uint32_t>(room);
    }
    // Must come before renumbering, as it compares the insertion point with the old index of the
    // remembered bar.
    ForgetTempoScan(at);
    MVBar** items = bars.Get();
    // Moves the tail from its end so that no pointer is overwritten before it is copied: with 5
    // bars, at 2 and count 2, bar 4 goes to 6, then 3 to 5, then 2 to 4.
    for (uint32_t i = barCount; i-- > at;)
        items[i + count] = items[i];
    for (unsigned k = 0; k < count; ++k)
        items[at + k] = newBars[k];
    barCount += count;
    for (unsigned k = 0; k < count; ++k) {
        MVBar* bar = newBars[k];
        for (uint32_t i = 0; i < bar->cellCount; ++i) {
            bar->cells[i]->bar = bar;
            // staves[i] is in range because bars with a cell count other than staveCount were
            // refused above.
            bar->cells[i]->stave = staves[i];
        }
        const uint32_t lyrics = MVScoreBarsLyrics(*bar);
        lyricCount = lyrics > UINT32_MAX - lyricCount ? UINT32_MAX : lyricCount + lyrics;
    }
    RenumberBars(at);
    bLayoutDirty = true;
    return true;
}

bool MVScore::DetachBars(MVBar* first, unsigned count)
{
    // The bar must stand in the list at its own index, so one that is already detached is refused.
    // Nothing is deleted here: the caller must keep pointers to the detached bars, as the list
    // drops them, and later attach them again or pass them to DestroyBar.
    if (!first || first->index >= barCount || bars[first->index] != first || count == 0)
        return false;
    const uint32_t at = first->index;
    // Cuts the count to what is left, by subtraction so that at + count cannot overflow: 10 bars,
    // at 8 and count 5 detach 2.
    if (count > barCount - at)
        count = barCount - at;
    for (uint32_t i = at; i < at + count; ++i) {
        MVBar* bar = bars[i];
        const uint32_t lyrics = MVScoreBarsLyrics(*bar);
        lyricCount = lyrics < lyricCount ? lyricCount - lyrics : 0;
        BreakConnections(bar);
        bar->DetachFromScene();
        bar->index = kMVIndexNone;
        if (bar->system)
            bar->system->firstBar = kMVIndexNone;
    }
    ForgetTempoScan(at);
    // In place: the room stays for bars attached later.
    MVBar** items = bars.Get();
    for (uint32_t i = at + count; i < barCount; ++i)
        items[i - count] = items[i];
    barCount -= count;
    RenumberBars(at);
    bLayoutDirty = true;
    return true;
}

bool MVScore::DestroyBar(MVBar* bar)
{
    if (!bar)
        return true;
    // A bar that is still listed is refused, since the list would keep a dangling pointer. Null
    // counts as done.
    if (bar->index != kMVIndexNone)
        return false;
    for (uint32_t i = 0; i < bar->cellCount; ++i) {
        // Range marks must let go of the cell while it still exists.
        if (bar->cells[i])
            ForgetRangeMarkCell(*bar->cells[i]);
        delete bar->cells[i];
    }
    bar->cellCount = 0;
    delete bar;
    return true;
}

MVBar* MVScore::CloneBar(const MVBar& source)
{
    MVBar* bar = new (std::nothrow) MVBar(source);
    if (!bar)
        return nullptr;
    if (staveCount == 0)
        return bar;
    MVCell** cells = new (std::nothrow) MVCell*[staveCount]();
    if (!cells) {
        delete bar;
        return nullptr;
    }
    bar->cells.Adopt(cells);
    for (uint32_t i = 0; i < staveCount; ++i) {
        // The clone gets one cell per stave of this score, whatever the source has: a source with
        // 2 cells in a score of 3 staves gets an empty third one. That keeps the clone fit for
        // AttachBars.
        const MVCell* from = source.GetCell(i);
        cells[i] = from ? new (std::nothrow) MVCell(*from) : new (std::nothrow) MVCell;
        if (!cells[i]) {
            DestroyBar(bar);
            return nullptr;
        }
        cells[i]->bar = bar;
        cells[i]->stave = staves[i];
        ++bar->cellCount;
    }
    return bar;
}

bool MVScore::ReplaceBarCell(MVBar* bar, unsigned index, MVCell*& cell)
{
    // cell goes both ways: on success it returns the cell that was taken out, now owned by the
    // caller, so a second call with it swaps back. A null cell puts a copy of the present one in
    // its place. A cell that still belongs to a bar is refused, and on false nothing has changed.
    if (!bar || index >= bar->cellCount || (cell && cell->bar))
        return false;
    MVCell* old = bar->cells[index];
    MVCell* incoming = cell ? cell : new (std::nothrow) MVCell(*old);
    if (!incoming)
        return false;
    BreakConnections(old);
    old->link.Clear();
    // Without this, the old cell would fail the ownership test above when handed back.
    old->bar = nullptr;
    incoming->bar = bar;
    incoming->stave = index < staveCount ? staves[index] : old->stave;
    // The layout leaves a bar that kept its place alone, so the cell that
    // comes in is put where the old one stood.
    incoming->pageX = old->pageX;
    incoming->pageY = old->pageY;
    bar->cells[index] = incoming;
    bar->bVoicesChanged = true;
    ForgetRangeMarkSpan();
    // A cell that comes back takes up its ties, slurs and range marks again.
    if (cell) {
        RestoreConnections(incoming);
        incoming->MarkVoicesChanged();
    }
    cell = old;
    bLayoutDirty = true;
    return true;
}

void MVScore::CopyBarPropertiesExclusive(MVBar* to, const MVBar* from)
{
    if (!to || !from)
        return;
    to->voltaNumber = from->voltaNumber;
    to->voltaType = from->voltaType;
    // Goes through the setter so that the voices of a bar in a system are marked as changed; the
    // other properties are plain copies.
    SetTimeSignature(to, from->timeSignature);
    to->tempo = from->tempo;
    to->tempoBeatUnit = from->tempoBeatUnit;
    to->endBarLine = from->endBarLine;
}

void MVScore::CopyBarProperties(MVBar* to, const MVBar* from)
{
    if (!to || !from)
        return;
    CopyBarPropertiesExclusive(to, from);
    for (uint32_t i = 0; i < staveCount; ++i) {
        MVCell* target = to->GetCell(i);
        const MVCell* source = from->GetCell(i);
        if (!target || !source)
            continue;
        // In a laid-out bar these two calls reach past it: with no stop cell, following bars that
        // share the old clef or key change as well. In a bar that is not laid out just this cell
        // changes.
        SetClef(target, source->clef, false, nullptr);
        SetKeySignature(target, source->key, nullptr);
        // SetClef refuses the clefs that stand for a stave kind (tablature,
        // percussion, numbered); the copy must still carry them.
        if (!IsBarLaidOut(to)) {
            target->clef = source->clef;
            target->key = source->key;
        }
    }
}

void MVScore::SetTimeSignature(MVBar* bar, const MVTimeSignature& signature)
{
    if (!bar)
        return;
    bar->timeSignature = signature;
    // A bar outside any system just stores the value; there is no layout to redo.
    if (!bar->system)
        return;
    bLayoutDirty = true;
    for (uint32_t i = 0; i < bar->cellCount; ++i)
        bar->cells[i]->MarkVoicesChanged();
}

namespace {

// Moves every pitch of the note and of its grace chain by shift diatonic
// steps, kept within the written range; rests keep their step.
void MVScoreBarsShiftPitches(MVBaseNote* note, int shift)
{
    for (; note; note = note->graceNotes) {
        for (MVPitch* pitch : note->pitches) {
            if (!pitch || pitch->step >= kMVRestStep)
                continue;
            int step = static_cast<int>(pitch->step) + shift;
            // The limit loses information: step 72 moved by 5 stops at 74, and moving it back by 5
            // gives 69. An opposite shift therefore does not always undo the first.
            step = step < 0 ? 0 : (step > 74 ? 74 : step);
            pitch->step = static_cast<uint32_t>(step);
        }
    }
}

} // namespace

MVCell* MVScore::SetClef(MVCell* cell, MVClefType clef, bool movePitches, MVCell* stop)
{
    // Returns the cell where the run stopped, or null when the request was refused, the cell is
    // not laid out, or the run met no further cell. If bars 3 to 5 share a clef and bar 6 has
    // another, setting bar 3 changes 3 to 5 and returns the cell of bar 6.
    if (!cell || clef < MVClefTreble || clef > MVClefSmallTablature || clef == MVClefTablature ||
        clef == MVClefPercussion || clef == MVClefNumbered || cell->clef == clef)
        return nullptr;
    const MVStave* stave = cell->stave;
    if (!IsBarLaidOut(cell->bar) || !stave || stave->index >= staveCount ||
        cell->bar->GetCell(stave->index) != cell) {
        cell->clef = clef;
        return nullptr;
    }
    if (cell == stop)
        return cell;
    // Read before the loop, which overwrites the first cell; each later cell is compared with this
    // value to find the end of the run.
    const MVClefType old = cell->clef;
    // With movePitches the notes keep their place on the stave, so they
    // sound as the new clef reads them.
    const int shift = movePitches ? MVClefStepOffset(old) - MVClefStepOffset(clef) : 0;
    MVCell* result = nullptr;
    for (uint32_t b = cell->bar->index; b < barCount; ++b) {
        MVCell* current = bars[b]->GetCell(stave->index);
        if (!current || current == stop || current->clef != old) {
            result = current;
            break;
        }
        current->clef = clef;
        if (shift != 0)
            for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
                for (MVBaseNote* note = current->voices[v].notes.GetHead(); note; note = note->next)
                    MVScoreBarsShiftPitches(note, shift);
        current->MarkVoicesChanged();
    }
    bLayoutDirty = true;
    return result;
}

MVCell* MVScore::SetKeySignature(MVCell* cell, MVKeyType key, const MVCell* stop)
{
    if (!cell || key < MVKeyC || key > MVKeyLastFlat || cell->key == key)
        return nullptr;
    const MVStave* stave = cell->stave;
    if (!IsBarLaidOut(cell->bar) || !stave || stave->index >= staveCount ||
        cell->bar->GetCell(stave->index) != cell) {
        cell->key = key;
        return nullptr;
    }
    const MVKeyType old = cell->key;
    MVCell* result = nullptr;
    MVCell* last = nullptr;
    // The same forward run as in SetClef, except that the key links are marked instead of the
    // voices and no pitch moves.
    for (uint32_t b = cell->bar->index; b < barCount; ++b) {
        MVCell* current = bars[b]->GetCell(stave->index);
        if (!current || current == stop || current->key != old) {
            result = current;
            break;
        }
        current->key = key;
        current->keyLink.Dirty();
        last = current;
    }
    // Picks the first cell left unchanged, or the last one changed when the run met no such cell.
    // It follows the loop because the loop has just dirtied that last cell's link, which is
    // cleared here when the key is C.
    MVCell* ending = result ? result : last;
    if (ending && ending->key == MVKeyC)
        ending->keyLink.Clear();
    bLayoutDirty = true;
    return result;
}

bool MVScore::SetBarTempo(MVBar* bar, unsigned barTempo, unsigned beatUnit, bool tempoMark, bool showTempoMark,
                          bool showText, const char* text)
{
    if (!bar || barTempo == 0 || beatUnit == 0)
        return false;
    // The bar may gain or lose its mark, so a remembered lookup at or after it can no longer be
    // relied on. Later bars are not rewritten here; they take the new tempo when UpdateBarTiming
    // runs on them.
    if (bar->index < barCount && bars[bar->index] == bar)
        ForgetTempoScan(bar->index);
    bar->tempo = barTempo;
    bar->tempoBeatUnit = beatUnit;
    bar->bTempoMark = tempoMark;
    bar->bShowTempoMark = showTempoMark;
    bar->bShowTempoText = showText;
    // A null text keeps the present one; a text too long for the buffer is cut.
    if (text)
        utf8strlcpy(bar->tempoText, text, sizeof(bar->tempoText));
    // The first bar also sets the score's own tempo, which UpdateBarTiming uses where no mark is
    // found.
    if (bar->index == 0) {
        tempo = barTempo;
        tempoBeatUnit = beatUnit;
    }
    bar->MarkChanged();
    return true;
}

void MVScore::ForgetTempoScan(uint32_t from)
{
    // A lookup depends just on bars up to the remembered one: with bar 8 remembered, a change from
    // 5 drops it and a change from 9 leaves it.
    if (tempoScanBar && from <= tempoScanBar->index) {
        tempoScanBar = nullptr;
        tempoScanSource = nullptr;
    }
}

void MVScore::UpdateBarTiming(MVBar* bar)
{
    if (!bar || bar->bTempoMark)
        return;
    const MVBar* source = nullptr;
    if (bar->index < barCount && bars[bar->index] == bar) {
        // The search backward stops at the bar looked up last when it lies
        // before this one; the tempo mark it found still holds from there.
        uint32_t stop = 0;
        const MVBar* below = nullptr;
        // A remembered source that has lost its mark is not used. If bar 8 was looked up last and
        // found the mark in bar 3, bar 10 checks 10 and 9 and then takes bar 3. Going through the
        // bars in ascending order thus costs about one check each, while a bar before the
        // remembered one searches back to the start.
        if (tempoScanBar && tempoScanBar->index <= bar->index && (!tempoScanSource || tempoScanSource->bTempoMark)) {
            stop = tempoScanBar->index + 1;
            below = tempoScanSource;
        }
        for (uint32_t i = bar->index + 1; i-- > stop;) {
            if (bars[i]->bTempoMark) {
                source = bars[i];
                break;
            }
        }
        if (!source)
            source = below;
        tempoScanBar = bar;
        tempoScanSource = source;
    }
    // Reached when no mark lies at or before the bar, or when the bar is not in the list. Just the
    // tempo and beat unit are set; the text and the show flags stay as they were.
    if (!source) {
        bar->tempo = tempo;
        bar->tempoBeatUnit = tempoBeatUnit;
        return;
    }
    bar->tempo = source->tempo;
    bar->tempoBeatUnit = source->tempoBeatUnit;
    bar->bShowTempoText = source->bShowTempoText;
    utf8strlcpy(bar->tempoText, source->tempoText, sizeof(bar->tempoText));
    bar->bShowTempoMark = source->bShowTempoMark;
}
