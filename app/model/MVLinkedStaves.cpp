#include "app/model/MVLinkedStaves.h"

#include <new>

#include "app/model/MVScore.h"

namespace {

// A grace chain longer than this is damaged (it would not fit any bar);
// walks along one stop there instead of running on.
constexpr uint32_t kMVLinkedMaxGraceChain = 1u << 16;

// The linked stave's cell in the bar; null when the stave is not attached
// or the bar holds no cell of it.
MVCell* MVLinkedCellIn(const MVBar& bar, const MVStave* stave)
{
    if (!stave || stave->index == kMVIndexNone)
        return nullptr;
    MVCell* cell = bar.GetCell(stave->index);
    return cell && cell->stave == stave ? cell : nullptr;
}

// The stave of the cell with its links; null for a cell without stave or
// bar, whose links cannot be followed.
const MVStave* MVLinkedStaveOf(const MVCell* cell)
{
    return cell && cell->bar ? cell->stave : nullptr;
}

// The main note right of a grace note and the number of grace notes
// between them (k); null for a note or a chain that reaches no note.
MVNote* MVLinkedMainNote(MVBaseNote& grace, uint32_t& k)
{
    k = 0;
    if (grace.GetNoteClassType() != MVNoteClassGraceNote)
        return nullptr;
    MVBaseNote* host = static_cast<MVGraceNote&>(grace).host;
    while (host && host->GetNoteClassType() == MVNoteClassGraceNote) {
        if (++k >= kMVLinkedMaxGraceChain)
            return nullptr;
        host = static_cast<MVGraceNote*>(host)->host;
    }
    return static_cast<MVNote*>(host);
}

// The grace note k + 1 steps left of the note along its chain.
MVGraceNote* MVLinkedGraceAt(const MVBaseNote& note, uint32_t k)
{
    MVGraceNote* grace = note.graceNotes;
    for (uint32_t s = 0; s < k && grace; ++s)
        grace = grace->graceNotes;
    return grace;
}

MVPitch* MVLinkedPitchOfStep(const MVBaseNote* note, uint32_t step)
{
    if (!note)
        return nullptr;
    for (MVPitch* pitch : note->pitches)
        if (pitch && pitch->step == step)
            return pitch;
    return nullptr;
}

// Hands the counterparts found, in the order of the stave's list, to the
// caller's list, each pushed on its front, so that they come out in the
// reverse order. The list is replaced only when something was found, and
// not at all when memory runs out half way.
template <class E>
void MVLinkedHandOver(const LVector<E>& found, LList<E>& out)
{
    if (found.IsEmpty())
        return;
    LVector<E*> made;
    for (const E& e : found) {
        E* copy = new (std::nothrow) E(e);
        if (!copy || !made.Add(copy)) {
            delete copy;
            for (E* m : made)
                delete m;
            return;
        }
    }
    out.Clear();
    for (E* m : made)
        out.AddHead(m);
}

} // namespace

bool MVStave::AddLinkedStave(MVStave& other)
{
    if (&other == this)
        return false;
    for (const MVStave* s : linkedStaves)
        if (s == &other)
            return false;
    if (!linkedStaves.Add(&other))
        return false;
    MVStave** items = linkedStaves.GetItems();
    for (uint64_t i = linkedStaves.GetCount() - 1; i > 0; --i)
        items[i] = items[i - 1];
    items[0] = &other;
    return true;
}

uint32_t MVStave::RemoveLinkedStave(const MVStave& other)
{
    const uint64_t n = linkedStaves.GetCount();
    for (uint64_t k = 0; k < n; ++k) {
        if (linkedStaves[k] != &other)
            continue;
        MVStave** items = linkedStaves.GetItems();
        for (uint64_t i = k; i + 1 < n; ++i)
            items[i] = items[i + 1];
        linkedStaves.SetCount(n - 1);
        return static_cast<uint32_t>(k);
    }
    return kMVIndexNone;
}

bool MVPitch::IsLinked() const
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell && cell->stave && !cell->stave->linkedStaves.IsEmpty();
}

MVNote* MVScore::GetLinkedNote(const MVBaseNote& note, const MVCell& cell) const
{
    // A grace note has no place of its own in a voice.
    if (note.GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    const MVNote& own = static_cast<const MVNote&>(note);
    if (!own.voice)
        return nullptr;
    const int32_t index = own.voice->GetNoteIndex(own);
    if (index < 0)
        return nullptr;
    const uint32_t v = own.voice->index < MVCell::kVoiceCount ? own.voice->index : 0;
    MVNote* target = cell.voices[v].notes.GetHead();
    for (int32_t i = 0; i < index && target; ++i)
        target = static_cast<MVNote*>(target->next);
    return target;
}

namespace {

// The counterparts of a note, in the order of its stave's list; false when
// memory ran out.
bool MVLinkedCollectNotes(const MVScore& score, const MVBaseNote& note, LVector<MVLinked<MVBaseNote>>& found)
{
    const MVCell* cell = note.GetCell();
    const MVStave* stave = MVLinkedStaveOf(cell);
    if (!stave)
        return true;
    for (const MVStave* linked : stave->linkedStaves) {
        if (linked == stave)
            continue;
        const MVCell* target = MVLinkedCellIn(*cell->bar, linked);
        if (!target)
            continue;
        if (MVNote* counterpart = score.GetLinkedNote(note, *target))
            if (!found.Add(MVLinked<MVBaseNote>(counterpart)))
                return false;
    }
    return true;
}

// The same for a grace note: the grace note at its place in the chain of
// each counterpart of its main note.
bool MVLinkedCollectGraceNotes(const MVScore& score, MVBaseNote& grace, LVector<MVLinked<MVBaseNote>>& found)
{
    uint32_t k = 0;
    MVNote* main = MVLinkedMainNote(grace, k);
    if (!main)
        return true;
    LVector<MVLinked<MVBaseNote>> mains;
    if (!MVLinkedCollectNotes(score, *main, mains))
        return false;
    for (const MVLinked<MVBaseNote>& m : mains)
        if (MVGraceNote* counterpart = MVLinkedGraceAt(*m.item, k))
            if (!found.Add(MVLinked<MVBaseNote>(counterpart)))
                return false;
    return true;
}

// The pairs of counterparts of two notes of one stave; false when memory
// ran out.
bool MVLinkedCollectNotePairs(const MVScore& score, const MVBaseNote& a, const MVBaseNote& b,
                              LVector<MVPairListable<MVBaseNote*, MVBaseNote*>>& found)
{
    const MVCell* cellA = a.GetCell();
    const MVCell* cellB = b.GetCell();
    const MVStave* stave = MVLinkedStaveOf(cellA);
    if (!stave || MVLinkedStaveOf(cellB) != stave)
        return true;
    for (const MVStave* linked : stave->linkedStaves) {
        if (linked == stave)
            continue;
        const MVCell* targetA = MVLinkedCellIn(*cellA->bar, linked);
        const MVCell* targetB = MVLinkedCellIn(*cellB->bar, linked);
        if (!targetA || !targetB)
            continue;
        MVNote* na = score.GetLinkedNote(a, *targetA);
        MVNote* nb = score.GetLinkedNote(b, *targetB);
        if (na && nb && !found.Add(MVPairListable<MVBaseNote*, MVBaseNote*>(na, nb)))
            return false;
    }
    return true;
}

} // namespace

void MVScore::GetLinkedNotes(MVBaseNote& note, LList<MVLinked<MVBaseNote>>& out) const
{
    LVector<MVLinked<MVBaseNote>> found;
    if (MVLinkedCollectNotes(*this, note, found))
        MVLinkedHandOver(found, out);
}

void MVScore::GetLinkedGraceNotes(MVBaseNote& note, LList<MVLinked<MVBaseNote>>& out) const
{
    LVector<MVLinked<MVBaseNote>> found;
    if (MVLinkedCollectGraceNotes(*this, note, found))
        MVLinkedHandOver(found, out);
}

void MVScore::GetLinkedPitches(MVPitch& pitch, LList<MVLinked<MVPitch>>& out) const
{
    if (!pitch.note)
        return;
    LVector<MVLinked<MVBaseNote>> notes;
    const bool collected = pitch.note->GetNoteClassType() == MVNoteClassGraceNote
                               ? MVLinkedCollectGraceNotes(*this, *pitch.note, notes)
                               : MVLinkedCollectNotes(*this, *pitch.note, notes);
    if (!collected)
        return;
    LVector<MVLinked<MVPitch>> found;
    for (const MVLinked<MVBaseNote>& n : notes)
        if (MVPitch* counterpart = MVLinkedPitchOfStep(n.item, pitch.step))
            if (!found.Add(MVLinked<MVPitch>(counterpart)))
                return;
    MVLinkedHandOver(found, out);
}

void MVScore::GetLinkedCells(MVCell& cell, LList<MVLinked<MVCell>>& out) const
{
    const MVStave* stave = MVLinkedStaveOf(&cell);
    if (!stave)
        return;
    LVector<MVLinked<MVCell>> found;
    for (const MVStave* linked : stave->linkedStaves) {
        if (linked == stave)
            continue;
        if (MVCell* target = MVLinkedCellIn(*cell.bar, linked))
            if (!found.Add(MVLinked<MVCell>(target)))
                return;
    }
    MVLinkedHandOver(found, out);
}

void MVScore::GetLinkedNotePair(MVBaseNote& a, MVBaseNote& b,
                                LList<MVPairListable<MVBaseNote*, MVBaseNote*>>& out) const
{
    LVector<MVPairListable<MVBaseNote*, MVBaseNote*>> found;
    if (MVLinkedCollectNotePairs(*this, a, b, found))
        MVLinkedHandOver(found, out);
}

void MVScore::GetLinkedGraceNotePair(MVBaseNote& a, MVBaseNote& b,
                                     LList<MVPairListable<MVBaseNote*, MVBaseNote*>>& out) const
{
    uint32_t ka = 0;
    uint32_t kb = 0;
    MVNote* mainA = MVLinkedMainNote(a, ka);
    MVNote* mainB = MVLinkedMainNote(b, kb);
    if (!mainA || !mainB)
        return;
    LVector<MVPairListable<MVBaseNote*, MVBaseNote*>> mains;
    if (!MVLinkedCollectNotePairs(*this, *mainA, *mainB, mains))
        return;
    LVector<MVPairListable<MVBaseNote*, MVBaseNote*>> found;
    for (const auto& m : mains) {
        MVGraceNote* ga = MVLinkedGraceAt(*m.first, ka);
        MVGraceNote* gb = MVLinkedGraceAt(*m.second, kb);
        if (ga && gb && !found.Add(MVPairListable<MVBaseNote*, MVBaseNote*>(ga, gb)))
            return;
    }
    MVLinkedHandOver(found, out);
}

void MVScore::GetLinkedPitchPair(MVPitch& a, MVPitch& b, LList<MVPairListable<MVPitch*, MVPitch*>>& out) const
{
    if (!a.note || !b.note)
        return;
    LVector<MVPairListable<MVBaseNote*, MVBaseNote*>> notes;
    if (!MVLinkedCollectNotePairs(*this, *a.note, *b.note, notes))
        return;
    LVector<MVPairListable<MVPitch*, MVPitch*>> found;
    for (const auto& n : notes) {
        MVPitch* pa = MVLinkedPitchOfStep(n.first, a.step);
        MVPitch* pb = MVLinkedPitchOfStep(n.second, b.step);
        if (pa && pb && !found.Add(MVPairListable<MVPitch*, MVPitch*>(pa, pb)))
            return;
    }
    MVLinkedHandOver(found, out);
}

void MVScore::GetLinkedCellPairs(MVCell& a, MVCell& b, LList<MVPairListable<MVCell*, MVCell*>>& out) const
{
    const MVStave* stave = MVLinkedStaveOf(&a);
    if (!stave || MVLinkedStaveOf(&b) != stave)
        return;
    LVector<MVPairListable<MVCell*, MVCell*>> found;
    for (const MVStave* linked : stave->linkedStaves) {
        if (linked == stave)
            continue;
        MVCell* ta = MVLinkedCellIn(*a.bar, linked);
        MVCell* tb = MVLinkedCellIn(*b.bar, linked);
        if (ta && tb && !found.Add(MVPairListable<MVCell*, MVCell*>(ta, tb)))
            return;
    }
    MVLinkedHandOver(found, out);
}
