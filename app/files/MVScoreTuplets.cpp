#include "app/files/MVScoreTuplets.h"

#include <cmath>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVTuplet.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

enum : uint16_t {
    kMVTupletRecord = 0x2C01,
    kMVTupletFirst = 0x2C02,
    kMVTupletLast = 0x2C03,
    kMVTupletNumberMode = 0x2C04,
    kMVTupletBracketMode = 0x2C05,
    kMVTupletPlacement = 0x2C06,
    kMVTupletUnit = 0x2C07,
    kMVTupletActual = 0x2C08,
    kMVTupletNormal = 0x2C09,
    kMVTupletFlags = 0x2C0A,
    kMVTupletOffset0 = 0x2C0B,
    kMVTupletOffset3 = 0x2C0E,
};

// A group of more notes than this, or nested deeper, is damage: every
// attach walks the span and the chains of its notes.
constexpr uint32_t kMVTupletsLongestSpan = 512;
constexpr uint32_t kMVTupletsDeepestNesting = 16;
// --- Field helpers: the type is checked before the payload is read ----------

// A tuplet record's fields as the file gives them, before any is judged.
struct MVTupletFields {
    int32_t first = -1;
    int32_t last = -1;
    int32_t numberMode = MVTuplet::kNumberCount;
    int32_t bracketMode = MVTuplet::kBracketSquare;
    int32_t placement = MVTuplet::kPlacementAbove;
    int32_t unit = 0;
    int32_t actual = 3;
    int32_t normal = 2;
    int32_t flags = 0;
    float offsets[4] = {};
};

template <class S>
void MVReadTupletFields(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVTupletFields& f)
{
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        const uint16_t id = field.GetID();
        switch (id) {
        case kMVTupletFirst: MVReadIntField(field, f.first); break;
        case kMVTupletLast: MVReadIntField(field, f.last); break;
        case kMVTupletNumberMode: MVReadIntField(field, f.numberMode); break;
        case kMVTupletBracketMode: MVReadIntField(field, f.bracketMode); break;
        case kMVTupletPlacement: MVReadIntField(field, f.placement); break;
        case kMVTupletUnit: MVReadIntField(field, f.unit); break;
        case kMVTupletActual: MVReadIntField(field, f.actual); break;
        case kMVTupletNormal: MVReadIntField(field, f.normal); break;
        case kMVTupletFlags: MVReadIntField(field, f.flags); break;
        default:
            if (id >= kMVTupletOffset0 && id <= kMVTupletOffset3)
                MVReadOffsetField(field, f.offsets[id - kMVTupletOffset0]);
            else
                field.Skip();
        }
    }
}

// A display value the user set, when it names one of its choices; else the
// default stays and the layout chooses.
void MVTupletsApplyChoice(MVTuplet& tuplet, int32_t flags, int32_t bit, int32_t value, int32_t highest,
                          int32_t& member)
{
    if (!(flags & bit) || value < 0 || value > highest)
        return;
    member = value;
    tuplet.flags |= bit;
}

// --- Attaching ----------------------------------------------------------------

// A note the notes chunk placed in a voice of the score.
MVNote* MVTupletsPlacedNote(const MVScore& score, const LVector<MVLoadedNote>& notes, uint32_t index)
{
    MVBaseNote* base = MVResolveLoadedNote(notes, index);
    if (!base || base->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    MVNote* note = static_cast<MVNote*>(base);
    const MVCell* cell = note->voice ? note->voice->cell : nullptr;
    const MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar || !cell->stave || bar->index >= score.barCount || score.bars[bar->index] != bar)
        return nullptr;
    return note;
}

// The notes from first to last, both counted, when last follows first in
// its stave and voice within the longest span; 0 otherwise (another stave
// or voice, the wrong order, a span too long).
uint32_t MVTupletsSpan(MVScore& score, MVNote& first, const MVNote& last)
{
    uint32_t count = 0;
    for (MVScoreNoteVoiceIterator it(first, &score); it.IsValid() && count < kMVTupletsLongestSpan; it.Next()) {
        ++count;
        if (it.Get() == &last)
            return count;
    }
    return 0;
}

// Tuplets from t outward up to stop, stop not counted; stops counting past
// the deepest nesting.
uint32_t MVTupletsChain(const MVTuplet* t, const MVTuplet* stop)
{
    uint32_t n = 0;
    while (t && t != stop && n <= kMVTupletsDeepestNesting) {
        ++n;
        t = t->parent != t ? t->parent : nullptr;
    }
    return n;
}

// The deepest chain a note of first..last would have with a new tuplet
// below parent: what lies inside it, the tuplet itself, parent outward.
uint32_t MVTupletsNestingWith(MVScore& score, MVNote& first, const MVNote& last, const MVTuplet* parent)
{
    const uint32_t above = MVTupletsChain(parent, nullptr);
    uint32_t deepest = 0;
    uint32_t count = 0;
    for (MVScoreNoteVoiceIterator it(first, &score); it.IsValid() && count < kMVTupletsLongestSpan; it.Next()) {
        ++count;
        const uint32_t below = MVTupletsChain(it.Get()->tuplet, parent);
        if (below > deepest)
            deepest = below;
        if (it.Get() == &last)
            break;
    }
    return deepest + 1 + above;
}

bool MVTupletsAttach(MVScore& score, MVTuplet* tuplet, MVNote* first, MVNote* last)
{
    if (!first || !last || first == last || !MVTupletsSpan(score, *first, *last))
        return false;
    MVTuplet* parent = nullptr;
    if (!score.ComputeNewTuplet(first, last, parent) || !first || !last || first == last)
        return false;
    // Widened to whole nested tuplets: the span and the nesting are judged
    // again as they will be.
    if (!MVTupletsSpan(score, *first, *last) ||
        MVTupletsNestingWith(score, *first, *last, parent) > kMVTupletsDeepestNesting)
        return false;
    score.AttachTuplet(tuplet, first, last, parent);
    return tuplet->first == first && tuplet->last == last;
}

// AttachTuplet puts a tuplet first in its voice's list: moved behind the
// one attached before it in that voice, the list keeps the order it was
// written in, and a save after a load writes the same.
void MVTupletsKeepOrder(MVVoice& voice, MVTuplet* tuplet, MVVoice*& runVoice, MVTuplet*& runTail)
{
    if (runVoice == &voice && runTail && runTail != tuplet && voice.tuplets.GetHead() == tuplet) {
        LListIterator<MVTuplet> head(tuplet);
        voice.tuplets.Detach(head);
        tuplet->next = runTail->next;
        runTail->next = tuplet;
    }
    runVoice = &voice;
    runTail = tuplet;
}

} // namespace

// --- Writing ---------------------------------------------------------------

void MVWriteTuplet(const MVTuplet* tuplet, Writer& writer, uint32_t /*staveIndex*/, uint32_t /*barIndex*/)
{
    if (!tuplet || !tuplet->first || !tuplet->last)
        return;
    writer.StartContainer(kMVTupletRecord);
    writer.WriteInt(kMVTupletFirst, tuplet->first->fileIndex);
    writer.WriteInt(kMVTupletLast, tuplet->last->fileIndex);
    writer.WriteInt(kMVTupletNumberMode, tuplet->numberMode);
    writer.WriteInt(kMVTupletBracketMode, tuplet->bracketMode);
    writer.WriteInt(kMVTupletPlacement, tuplet->placement);
    writer.WriteInt(kMVTupletUnit, static_cast<int32_t>(tuplet->unitTime));
    writer.WriteInt(kMVTupletActual, static_cast<int32_t>(tuplet->actual));
    writer.WriteInt(kMVTupletNormal, static_cast<int32_t>(tuplet->normal));
    writer.WriteInt(kMVTupletFlags, tuplet->flags);
    for (int i = 0; i < 4; ++i)
        writer.WriteFloat(static_cast<uint16_t>(kMVTupletOffset0 + i), tuplet->offsets[i]);
    writer.EndContainer(kMVTupletRecord);
}

void MVWriteTuplets(MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkTuplets);
    const uint32_t barCount = score.barCount;
    const uint32_t staveCount = score.staveCount;
    for (uint32_t b = 0; b < barCount; ++b)
        for (uint32_t s = 0; s < staveCount; ++s) {
            const MVCell* cell = score.GetCell(b, s);
            if (!cell)
                continue;
            for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
                for (const MVTuplet* t = cell->voices[v].tuplets.GetHead(); t; t = t->next)
                    MVWriteTuplet(t, writer, s, b);
        }
    writer.EndContainer(kMVChunkTuplets);
}

// --- Reading ---------------------------------------------------------------

template <class S>
void MVReadTuplets(MVScore& /*score*/, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                   LVector<MVLoadedTuplet>& loaded)
{
    if (!chunk.IsContainer()) {
        chunk.Skip();
        return;
    }
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& record = it.GetChunk();
        if (!record.IsContainer()) {
            record.Skip();
            continue;
        }
        MVTupletFields f;
        MVReadTupletFields(reader, record, f);
        // A count of 0 would divide every duration of the group by zero; a
        // negative one is no count at all.
        if (f.first == -1 || f.last == -1 || f.actual < 1 || f.normal < 1)
            continue;
        MVTuplet* tuplet = MVScore::CreateTuplet(0);
        if (!tuplet)
            continue;
        if (f.unit > 0)
            tuplet->unitTime = static_cast<uint32_t>(f.unit);
        tuplet->actual = static_cast<uint32_t>(f.actual);
        tuplet->normal = static_cast<uint32_t>(f.normal);
        MVTupletsApplyChoice(*tuplet, f.flags, MVTuplet::kNumberModeSet, f.numberMode, MVTuplet::kNumberRatio,
                             tuplet->numberMode);
        MVTupletsApplyChoice(*tuplet, f.flags, MVTuplet::kBracketModeSet, f.bracketMode, MVTuplet::kBracketSquare,
                             tuplet->bracketMode);
        MVTupletsApplyChoice(*tuplet, f.flags, MVTuplet::kPlacementSet, f.placement, MVTuplet::kPlacementUnder,
                             tuplet->placement);
        for (int i = 0; i < 4; ++i)
            tuplet->offsets[i] = f.offsets[i];
        MVLoadedTuplet entry;
        entry.firstNoteIndex = static_cast<uint32_t>(f.first);
        entry.lastNoteIndex = static_cast<uint32_t>(f.last);
        entry.tuplet = tuplet;
        if (!loaded.Add(entry))
            delete tuplet;
    }
}

// --- Attaching -------------------------------------------------------------

void MVAttachLoadedTuplets(MVScore& score, LVector<MVLoadedTuplet>& loaded, const LVector<MVLoadedNote>& notes)
{
    MVVoice* runVoice = nullptr;
    MVTuplet* runTail = nullptr;
    for (MVLoadedTuplet& record : loaded) {
        MVTuplet* tuplet = record.tuplet;
        record.tuplet = nullptr;
        if (!tuplet)
            continue;
        MVNote* first = MVTupletsPlacedNote(score, notes, record.firstNoteIndex);
        MVNote* last = MVTupletsPlacedNote(score, notes, record.lastNoteIndex);
        if (!MVTupletsAttach(score, tuplet, first, last)) {
            delete tuplet;
            continue;
        }
        MVTupletsKeepOrder(*tuplet->first->voice, tuplet, runVoice, runTail);
    }
}

void MVLoadTuplets(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                   const LVector<MVLoadedNote>& notes)
{
    LVector<MVLoadedTuplet> loaded;
    MVReadTuplets(score, reader, chunk, loaded);
    MVAttachLoadedTuplets(score, loaded, notes);
}

// --- Instances -------------------------------------------------------------

template void MVReadTuplets<LInputStreamFile>(MVScore&, LSDFReader<LInputStreamFile>&,
                                              LSDFReaderChunk<LInputStreamFile>&, LVector<MVLoadedTuplet>&);
template void MVReadTuplets<LInputStreamBuffer>(MVScore&, LSDFReader<LInputStreamBuffer>&,
                                                LSDFReaderChunk<LInputStreamBuffer>&, LVector<MVLoadedTuplet>&);
