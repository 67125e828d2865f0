/*
 * Saves and loads the score's simile marks and volta brackets, each kind as one container chunk
 * with a record per item. Loading has two passes: reading turns records into objects paired with
 * bar numbers, then attaching places each one or destroys it. A simile belongs to its record until
 * attached, but a volta bracket is in the score's list from creation, so attaching must follow
 * reading. The score's bars must exist by then. An item that overlaps one already placed is
 * refused, so file order decides which survives.
 */
#include "app/files/MVScoreVoltaBrackets.h"

#include <cmath>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// These ids are stored in the file and shared by writing and reading: a changed value leaves saved
// records unread.
enum : uint16_t {
    kMVSimileRecord = 0x2E01,
    kMVSimileType = 0x2E02,
    kMVSimileBar = 0x2E03,
    kMVSimileStave = 0x2E04,
    kMVSimileOffset = 0x2E06,

    kMVVoltaRecord = 0x3601,
    kMVVoltaFirstBar = 0x3602,
    kMVVoltaLastBar = 0x3603,
    kMVVoltaPasses = 0x3604,
    kMVVoltaOpen = 0x3605,
};

// --- Field helpers: the type is checked before the payload is read ----------

// Bars a simile covers on its stave.
uint32_t MVSimilesLength(MVSimileMarkType type)
{
    // The 0 for any other type makes attaching refuse the simile.
    return type == MVSimileRepeatOneBar ? 1u : type == MVSimileRepeatTwoBars ? 2u : 0u;
}

bool MVVoltasBarInScore(const MVScore& score, const MVBar* bar)
{
    // An index in range is not enough: the slot it names must hold this very bar, which rules out
    // a bar that has left the score or carries a stale index.
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

bool MVVoltasStaveInScore(const MVScore& score, const MVStave* stave)
{
    return stave && stave->index < score.staveCount && score.staves[stave->index] == stave;
}

// The bars that carry a bracket, counted over any range in logarithmic
// time: a file of many long brackets over the same bars must not cost
// their number times their length.
class MVVoltaCoverage {
public:
    bool Start(uint32_t barCount)
    {
        // A binary indexed tree with slot 0 unused, so bar n is counted from slot n + 1. The size
        // is taken in 64 bits so that adding 1 cannot wrap.
        const uint64_t size = static_cast<uint64_t>(barCount) + 1;
        m_tree.SetSize(size);
        if (m_tree.GetCount() != size)
            return false;
        for (uint64_t i = 0; i < size; ++i)
            m_tree[i] = 0;
        return true;
    }
    // Adds one mark to each bar from first to last. With 8 bars, Mark(2, 3) raises slots 3, 4 and
    // 8 for bar 2, then 4 and 8 for bar 3. The 64-bit counter lets the loop end even when last is
    // the highest 32-bit value.
    void Mark(uint32_t first, uint32_t last)
    {
        for (uint64_t bar = first; bar <= last; ++bar)
            for (uint64_t i = bar + 1; i < m_tree.GetCount(); i += i & (~i + 1))
                ++m_tree[i];
    }
    // Compares the marks below the end of the range with those below its start. After Mark(2, 3),
    // Any(3, 5) compares 2 with 1 and is true; Any(0, 1) compares 0 with 0 and is false. The
    // caller must keep last below the bar count, as Before reads the slot last + 1 unchecked.
    bool Any(uint32_t first, uint32_t last) const { return Before(static_cast<uint64_t>(last) + 1) > Before(first); }

private:
    // Marks on the bars below end.
    uint64_t Before(uint64_t end) const
    {
        uint64_t sum = 0;
        // i & (~i + 1) is the lowest set bit of i; taking it off steps to the next slot of the
        // sum, so end 6 adds slots 6 and 4.
        for (uint64_t i = end; i > 0; i -= i & (~i + 1))
            sum += m_tree[i];
        return sum;
    }
    LVector<uint64_t> m_tree;
};

// Takes the bracket out of the score's list: from the head, where the
// reader put it, in one step.
void MVVoltasUnlist(MVScore& score, MVVoltaBracket* bracket)
{
    // A bracket that is not listed leaves the list as it is. Detaching only unlinks: the caller
    // still has to delete or relist the bracket.
    LListIterator<MVVoltaBracket> it(score.voltaBrackets.GetHead());
    while (it.IsValid() && it.Get() != bracket)
        it.Next();
    if (it.IsValid())
        score.voltaBrackets.Detach(it);
}

} // namespace

// --- Similes -----------------------------------------------------------------

void MVWriteSimileMark(const MVSimile* simile, Writer& writer, uint32_t firstStave, uint32_t firstBar)
{
    // Positions are written relative to firstStave and firstBar: bar 10 with firstBar 8 is stored
    // as 2. Neither may lie beyond the simile's own cell, or the unsigned difference wraps.
    const MVCell* cell = simile ? simile->cell : nullptr;
    if (!cell || !cell->bar || !cell->stave || cell->bar->index == kMVIndexNone ||
        cell->stave->index == kMVIndexNone)
        return;
    writer.StartContainer(kMVSimileRecord);
    writer.WriteInt(kMVSimileType, static_cast<int32_t>(simile->type));
    writer.WriteInt(kMVSimileStave, static_cast<int32_t>(cell->stave->index - firstStave));
    writer.WriteInt(kMVSimileBar, static_cast<int32_t>(cell->bar->index - firstBar));
    writer.WriteFloat(kMVSimileOffset, simile->value);
    writer.EndContainer(kMVSimileRecord);
}

void MVWriteSimiles(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkSimiles);
    for (const MVSimile* simile = score.similes.GetHead(); simile; simile = simile->next) {
        const MVCell* cell = simile->cell;
        // A simile whose bar or stave is not in the score is left out, since its indices would
        // name some other place or none on loading.
        if (cell && MVVoltasBarInScore(score, cell->bar) && MVVoltasStaveInScore(score, cell->stave))
            MVWriteSimileMark(simile, writer, 0, 0);
    }
    writer.EndContainer(kMVChunkSimiles);
}

// Appends to loaded without clearing it, and takes any container child as a simile without testing
// its id. The similes made here are not yet in the score; the caller must attach or delete them.
template <class S>
void MVReadSimileMarks(MVScore& /*score*/, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                       LVector<MVLoadedSimile>& loaded)
{
    if (!chunk.IsContainer()) {
        chunk.Skip();
        return;
    }
    loaded.SetArrayCapacity(loaded.GetCount() + 8);
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& record = it.GetChunk();
        if (!record.IsContainer()) {
            record.Skip();
            continue;
        }
        int32_t type = 0;
        // The -1 stands for a field that never came: a record without its bar or stave is dropped
        // below.
        int32_t stave = -1;
        int32_t bar = -1;
        float offset = 0;
        for (LSDFReaderChunkIterator<S> f(reader, record); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            switch (field.GetID()) {
            case kMVSimileType: MVReadIntField(field, type); break;
            case kMVSimileStave: MVReadIntField(field, stave); break;
            case kMVSimileBar: MVReadIntField(field, bar); break;
            case kMVSimileOffset: MVReadOffsetField(field, offset); break;
            default: field.Skip();
            }
        }
        // Only the kinds there are: any other would cover no bar and show
        // no sign.
        if (bar == -1 || stave == -1 || (type != MVSimileRepeatOneBar && type != MVSimileRepeatTwoBars))
            continue;
        MVSimile* simile = MVScore::CreateSimileMark(static_cast<MVSimileMarkType>(type), offset);
        if (!simile)
            continue;
        MVLoadedSimile entry;
        entry.staveIndex = static_cast<uint32_t>(stave);
        entry.barIndex = static_cast<uint32_t>(bar);
        entry.simile = simile;
        if (!loaded.Add(entry))
            delete simile;
    }
}

// Places each simile on the cell its record names, or deletes it. The record's pointer is cleared
// first, so the list never keeps one to a simile that was placed or deleted.
void MVAttachLoadedSimiles(MVScore& score, LVector<MVLoadedSimile>& loaded)
{
    for (MVLoadedSimile& record : loaded) {
        MVSimile* simile = record.simile;
        record.simile = nullptr;
        if (!simile)
            continue;
        MVBar* bar = score.GetBar(record.barIndex);
        MVCell* cell = bar ? bar->GetCell(record.staveIndex) : nullptr;
        const uint64_t length = MVSimilesLength(simile->type);
        // Overlap is a shared covered bar: a simile that starts right after
        // another one ends is its neighbour and stays.
        bool room = cell && length > 0 && record.barIndex + length <= score.barCount;
        // Each covered bar needs a cell on this stave that has no simile yet. In a score of 5
        // bars, a two-bar simile at bar 3 covers 3 and 4 and fits; at bar 4 the sum is 6 and it
        // was refused above.
        for (uint64_t i = record.barIndex; room && i < record.barIndex + length; ++i) {
            const MVCell* covered = score.bars[i]->GetCell(record.staveIndex);
            room = covered && !covered->simile;
        }
        if (room)
            score.AttachSimileMark(simile, cell);
        // simile->cell tells whether the attach took effect; a simile that did not reach its cell
        // is deleted here.
        if (!room || simile->cell != cell)
            delete simile;
    }
}

void MVLoadSimiles(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk)
{
    LVector<MVLoadedSimile> loaded;
    MVReadSimileMarks(score, reader, chunk, loaded);
    MVAttachLoadedSimiles(score, loaded);
}

// --- Volta brackets ------------------------------------------------------------

void MVWriteVoltaBracket(const MVVoltaBracket* bracket, Writer& writer)
{
    // A bracket without both end bars gets no record.
    if (!bracket || !bracket->startBar || !bracket->endBar)
        return;
    writer.StartContainer(kMVVoltaRecord);
    writer.WriteInt(kMVVoltaFirstBar, static_cast<int32_t>(bracket->startBar->index));
    writer.WriteInt(kMVVoltaLastBar, static_cast<int32_t>(bracket->endBar->index));
    writer.WriteInt(kMVVoltaPasses, static_cast<int32_t>(bracket->passes));
    writer.WriteBool(kMVVoltaOpen, bracket->bOpen);
    writer.EndContainer(kMVVoltaRecord);
}

void MVWriteVoltaBrackets(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkVoltaBrackets);
    for (const MVVoltaBracket* bracket = score.voltaBrackets.GetHead(); bracket; bracket = bracket->next)
        MVWriteVoltaBracket(bracket, writer);
    writer.EndContainer(kMVChunkVoltaBrackets);
}

// Empties loaded first, even when the chunk turns out to be no container. Each bracket created
// here is already in the score's list, though its bars are known only to the record, so
// MVAttachLoadedVoltaBrackets has to run afterwards.
template <class S>
void MVReadVoltaBrackets(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                         LVector<MVLoadedVoltaBracket>& loaded)
{
    loaded.SetCount(0);
    if (!chunk.IsContainer()) {
        chunk.Skip();
        return;
    }
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& record = it.GetChunk();
        if (record.GetID() != kMVVoltaRecord || !record.IsContainer()) {
            record.Skip();
            continue;
        }
        int32_t first = -1;
        int32_t last = -1;
        int32_t passes = 0;
        bool open = false;
        for (LSDFReaderChunkIterator<S> f(reader, record); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            switch (field.GetID()) {
            case kMVVoltaFirstBar: MVReadIntField(field, first); break;
            case kMVVoltaLastBar: MVReadIntField(field, last); break;
            case kMVVoltaPasses: MVReadIntField(field, passes); break;
            case kMVVoltaOpen: MVReadBoolField(field, open); break;
            default: field.Skip();
            }
        }
        // Compared unsigned: a negative bar is no bar, and never before
        // another.
        const uint32_t a = static_cast<uint32_t>(first);
        const uint32_t b = static_cast<uint32_t>(last);
        // The upper bound is left to attaching: bars 5 and -3 become 5 and 4294967293, which pass
        // the order test here and fail against the bar count there.
        if (passes == 0 || a == kMVIndexNone || b == kMVIndexNone || b < a)
            continue;
        MVLoadedVoltaBracket entry;
        entry.bracket = score.CreateVoltaBracket(static_cast<uint32_t>(passes), open);
        if (!entry.bracket)
            continue;
        entry.firstBar = a;
        entry.lastBar = b;
        entry.passes = static_cast<uint32_t>(passes);
        entry.bOpen = open;
        // The bracket must leave the score's list before it is deleted, or the list would keep a
        // dangling pointer.
        if (!loaded.Add(entry)) {
            MVVoltasUnlist(score, entry.bracket);
            delete entry.bracket;
        }
    }
}

void MVAttachLoadedVoltaBrackets(MVScore& score, LVector<MVLoadedVoltaBracket>& loaded)
{
    // The reader put each bracket at the head of the list, the last read
    // first: taken off from the head now and put back in reverse, they
    // stand in the order they were written, ahead of the brackets that
    // were there before.
    for (uint64_t i = loaded.GetCount(); i > 0; --i) {
        MVVoltaBracket* bracket = loaded[i - 1].bracket;
        if (!bracket)
            continue;
        // Walking the records backwards normally finds each bracket at the head, so no search is
        // needed; the walk through the list is only for one that stands elsewhere.
        if (score.voltaBrackets.GetHead() == bracket) {
            LListIterator<MVVoltaBracket> head(bracket);
            score.voltaBrackets.Detach(head);
        } else {
            MVVoltasUnlist(score, bracket);
        }
    }
    // Brackets never share a bar: those there already count.
    MVVoltaCoverage coverage;
    // If the tree cannot be allocated, overlaps cannot be ruled out and every loaded bracket is
    // refused.
    const bool counted = coverage.Start(score.barCount);
    for (const MVVoltaBracket* b = score.voltaBrackets.GetHead(); counted && b; b = b->next)
        if (MVVoltasBarInScore(score, b->startBar) && MVVoltasBarInScore(score, b->endBar) &&
            b->startBar->index <= b->endBar->index)
            coverage.Mark(b->startBar->index, b->endBar->index);
    LVector<MVVoltaBracket*> kept;
    for (MVLoadedVoltaBracket& record : loaded) {
        MVVoltaBracket* bracket = record.bracket;
        record.bracket = nullptr;
        if (!bracket)
            continue;
        // The range tests come first because Any may only be asked about bars of the score. With
        // bars 0 to 1 taken, a record for 2 to 3 fits, a following one for 3 to 4 is refused over
        // bar 3, and one for 4 to 5 fits.
        const bool fits = counted && record.firstBar <= record.lastBar && record.lastBar < score.barCount &&
                          !coverage.Any(record.firstBar, record.lastBar);
        // Adding to kept comes before any bar is linked, so a failure here can destroy the bracket
        // without leaving a bar pointing at it.
        if (!fits || !kept.Add(bracket)) {
            // Out of the list and on no bar: nothing else holds it.
            score.DestroyVoltaBracket(bracket);
            continue;
        }
        MVBar* first = score.bars[record.firstBar];
        MVBar* last = score.bars[record.lastBar];
        bracket->startBar = first;
        bracket->endBar = last;
        // Only the two end bars point to the bracket, and for a single bar they are the same one.
        // Bars in between show no sign of it, which is why overlap is judged by the coverage.
        first->voltaBracket = bracket;
        last->voltaBracket = bracket;
        coverage.Mark(record.firstBar, record.lastBar);
        score.bLayoutDirty = true;
    }
    // Adding at the head reverses the order, hence the backward walk: with A and C kept and X
    // already listed, C goes in and then A, giving A, C, X.
    for (uint64_t i = kept.GetCount(); i > 0; --i)
        score.voltaBrackets.AddHead(kept[i - 1]);
}

void MVLoadVoltaBrackets(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                         LSDFReaderChunk<LInputStreamFile>& chunk)
{
    LVector<MVLoadedVoltaBracket> loaded;
    MVReadVoltaBrackets(score, reader, chunk, loaded);
    MVAttachLoadedVoltaBrackets(score, loaded);
}

// --- Instances -------------------------------------------------------------

template void MVReadSimileMarks<LInputStreamFile>(MVScore&, LSDFReader<LInputStreamFile>&,
                                                  LSDFReaderChunk<LInputStreamFile>&, LVector<MVLoadedSimile>&);
// The template bodies are in this .cpp, so another source file can link only against the stream
// types instantiated here.
template void MVReadVoltaBrackets<LInputStreamFile>(MVScore&, LSDFReader<LInputStreamFile>&,
                                                    LSDFReaderChunk<LInputStreamFile>&,
                                                    LVector<MVLoadedVoltaBracket>&);
