// Tuplets: the record, the span and parent of a new tuplet, attaching and
// detaching whole tuplets and single notes at their ends, and breaking and
// restoring them when a voice leaves the score for a while.

#include <new>

#include "app/model/MVArrayUtil.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"

namespace {

// Nesting is a few levels deep; a damaged chain must not hang a walk.
constexpr uint32_t kMVTupletChainGuard = 1024;

// Reading a self-parent as no parent gives the walks one end condition, null.
MVTuplet* MVTupletParentOf(const MVTuplet* t)
{
    return t && t->parent != t ? t->parent : nullptr;
}

// Visits the notes from first to last in score order (same stave and voice
// number, across bar lines); the walk ends at the last note of that voice
// in the score when last is never met. visit returns false to stop.
template <class Visit>
void MVTupletWalk(MVScore* score, MVNote* first, const MVNote* last, Visit visit)
{
    if (!first)
        return;
    // visit runs before the comparison with last, so last is visited too. The visitors here change
    // tuplet links, not the order of the notes the iterator follows.
    for (MVScoreNoteVoiceIterator it(*first, score); it.IsValid(); it.Next()) {
        MVNote* note = it.Get();
        if (!visit(note) || note == last)
            return;
    }
}

bool MVTupletListed(const LVector<MVTuplet*>& vector, const MVTuplet* tuplet)
{
    for (const MVTuplet* t : vector)
        if (t == tuplet)
            return true;
    return false;
}

// A voice's tuplets are chained through MVTuplet::next, so a tuplet sits in one such list at a
// time: that of its first note's voice. When the last note is in another voice, that voice names
// the tuplet in foreignTuplets instead.
bool MVTupletOwns(const MVVoice& voice, const MVTuplet* tuplet)
{
    for (const MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next)
        if (t == tuplet)
            return true;
    return false;
}

// The iterator is built from the tuplet itself, so no search is needed. True when the list gave
// the tuplet back.
bool MVTupletUnlink(MVVoice& voice, MVTuplet* tuplet)
{
    LListIterator<MVTuplet> it(tuplet);
    return voice.tuplets.Detach(it) != nullptr;
}

// Replaces the note's link to t by t's parent: its own tuplet, or the
// parent pointer in its chain that reaches t.
void MVTupletUnlinkNote(MVNote& note, MVTuplet* t)
{
    MVTuplet* up = MVTupletParentOf(t);
    if (note.tuplet == t) {
        note.tuplet = up;
        return;
    }
    uint32_t guard = 0;
    // An inner tuplet is shared by its notes, so its parent is rewritten at its first note. With A
    // inside t inside P, that note turns A's parent from t to P; the next note of A reaches P,
    // which is up, and the loop stops there.
    for (MVTuplet* x = note.tuplet; x && x != t && x != up && guard < kMVTupletChainGuard;
         x = MVTupletParentOf(x), ++guard)
        if (x->parent == t) {
            x->parent = up;
            return;
        }
}

// Puts t into the note's chain just below parent.
void MVTupletLinkNote(MVNote& note, MVTuplet* t, MVTuplet* parent)
{
    // Nothing lies between the note and the parent, so t becomes the note's innermost tuplet.
    if (!note.tuplet || note.tuplet == parent) {
        note.tuplet = t;
        return;
    }
    uint32_t guard = 0;
    MVTuplet* x = note.tuplet;
    // Climbs to the outermost tuplet that is still to lie inside t. With A inside P and t going
    // between them, x stays at A, whose parent then becomes t. Later notes of A find t already
    // there and stop at the same place.
    while (x && x->parent && x->parent != x && x->parent != parent && x->parent != t &&
           guard++ < kMVTupletChainGuard)
        x = x->parent;
    // When the note already points to t, x can be t itself; linking it would make t its own parent
    // and cut off everything outside it.
    if (x && x != t)
        x->parent = t;
}

// Refreshes the two outer points after first or last changes. Points between them, at system
// breaks, keep their cells.
void MVTupletSetEndCells(MVTuplet& t)
{
    const uint64_t n = t.points.GetCount();
    if (n < 2)
        return;
    t.points[0].cell = t.first ? t.first->GetCell() : nullptr;
    t.points[n - 1].cell = t.last ? t.last->GetCell() : nullptr;
}

} // namespace

// --- The record -------------------------------------------------------------

MVTuplet::MVTuplet(uint32_t unit) : unitTime(unit)
{
    // The two points are the bracket's start and end, so that MVTupletSetEndCells has both to fill
    // as soon as the tuplet is attached.
    points.Add(MVTupletPoint{});
    points.Add(MVTupletPoint{});
}

// Clears the tuplet's own pointers and nodes. Taking it out of the notes' chains and the voices'
// lists is the work of DetachTuplet, which needs first and last and so has to run before.
MVTuplet::~MVTuplet()
{
    first = nullptr;
    last = nullptr;
    DetachFromScene();
}

float MVTuplet::GetBarPosition() const
{
    return first ? first->GetBarPosition() : 0;
}

MVCell* MVTuplet::GetCell()
{
    return first ? first->GetCell() : nullptr;
}

const MVCell* MVTuplet::GetCell() const
{
    return first ? first->GetCell() : nullptr;
}

uint32_t MVTuplet::CalculateRatio(uint32_t actual, uint32_t numerator)
{
    if (actual < 2)
        return 1;
    // Simple time, where 3 counts as simple: the largest power of two not above actual, so 3 gives
    // 2, and 5 and 7 give 4. The 64-bit p keeps p * 2 from wrapping to 0 for an actual of 2^31 or
    // more, which would keep the loop running.
    if (numerator == 3 || numerator % 3 != 0) {
        uint64_t p = 1;
        while (p * 2 <= actual)
            p *= 2;
        return static_cast<uint32_t>(p);
    }
    // Compound time counts in dotted values: groups of three.
    if (actual == 2)
        return 3;
    // c ends one doubling too far, so e is the largest of 3, 6, 12 and so on that is not above
    // actual: 4 gives c = 2 and e = 3, 7 gives c = 4 and e = 6. When actual equals e the ratio
    // would be even, so 3 gives 2 and 6 gives 5. An actual of 2 would end with e = 0, hence its
    // own case above.
    uint64_t c = 1;
    while (3 * c <= actual)
        c *= 2;
    const uint64_t e = 3 * (c / 2);
    return static_cast<uint32_t>(actual == e ? e - 1 : e);
}

MVTuplet* MVTuplet::GetTopParent()
{
    MVTuplet* top = this;
    // Holds the tuplets already passed, so a ring ends the walk: from A, with A in B in C in A,
    // the result is C. Past 64 levels nothing more is noted and the guard ends the walk.
    MVTuplet* seen[64];
    uint32_t count = 0;
    seen[count++] = this;
    for (uint32_t guard = 0; guard < kMVTupletChainGuard; ++guard) {
        MVTuplet* up = MVTupletParentOf(top);
        if (!up)
            break;
        bool repeated = false;
        for (uint32_t i = 0; i < count && !repeated; ++i)
            repeated = seen[i] == up;
        if (repeated)
            break;
        if (count < 64)
            seen[count++] = up;
        top = up;
    }
    return top;
}

uint32_t MVTuplet::GetNoteCount() const
{
    if (!first)
        return 0;
    if (!first->voice)
        return 1;
    uint32_t count = 0;
    MVTupletWalk(nullptr, first, last, [&count](MVNote*) {
        ++count;
        return true;
    });
    return count ? count : 1;
}

bool MVTuplet::IsContained(const MVTuplet& other) const
{
    if (!first || !last || !other.first || !other.last)
        return false;
    // Equal spans do not contain each other; one shared end is allowed. Notes 1-3 are contained in
    // notes 1-6, but not in another tuplet over 1-3.
    if (first == other.first && last == other.last)
        return false;
    const bool startsInside = other.first == first || MVNoteLessThan(*other.first, *first);
    const bool endsInside = other.last == last || MVNoteLessThan(*last, *other.last);
    return startsInside && endsInside;
}

// --- The score's tuplet operations ---------------------------------------------

MVTuplet* MVScore::CreateTuplet(uint32_t unitTime)
{
    return new (std::nothrow) MVTuplet(unitTime);
}

// Widens the chosen notes so that the new tuplet cuts no existing one in half, and finds the
// tuplet it will lie in. first has to come before last, since the walk runs forward. The three
// references are written on success alone.
bool MVScore::ComputeNewTuplet(MVNote*& first, MVNote*& last, MVTuplet*& parent)
{
    if (!first || !last || first == last || !first->voice || !last->voice || first->voice->index != last->voice->index)
        return false;
    MVNote* start = first;
    MVTuplet* t = first->tuplet;
    MVNote* reached = nullptr;
    MVTupletWalk(this, first, last, [&](MVNote* note) {
        reached = note;
        MVTuplet* u = note->tuplet;
        if (t && t != u) {
            // Leaving t: the new tuplet takes in every tuplet below u whole.
            MVTuplet* passed = t;
            // Climbs from t towards u, with passed as the outermost tuplet being left. If first is
            // in A, A is in P, and a later note is directly in P, start moves back to A's first
            // note and t becomes P. If u is not found above t, t becomes null and stays so: the
            // new tuplet gets no parent.
            MVTuplet* x = MVTupletParentOf(t);
            uint32_t guard = 0;
            while (x && x != u && guard++ < kMVTupletChainGuard) {
                passed = x;
                x = MVTupletParentOf(x);
            }
            if (passed->first)
                start = passed->first;
            t = x == u ? u : nullptr;
        }
        return true;
    });
    MVNote* end = reached ? reached : start;
    MVTuplet* u = reached ? reached->tuplet : nullptr;
    // The same at the far end: last lies deeper than the common tuplet t, so the end moves out to
    // the last note of the outermost tuplet below t. With no common tuplet and last in the middle
    // of a triplet, the end becomes the triplet's last note.
    if (u && u != t) {
        MVTuplet* passed = u;
        MVTuplet* x = MVTupletParentOf(u);
        uint32_t guard = 0;
        while (x && x != t && guard++ < kMVTupletChainGuard) {
            passed = x;
            x = MVTupletParentOf(x);
        }
        end = passed->last;
    }
    if (!start || !end)
        return false;
    // The same span twice would draw two brackets over one group.
    uint32_t guard = 0;
    for (const MVTuplet* x = start->tuplet; x && guard++ < kMVTupletChainGuard; x = MVTupletParentOf(x))
        if (x->first == start && x->last == end)
            return false;
    first = start;
    last = end;
    parent = t;
    return true;
}

// Marks the note's voice number changed in every bar the outermost tuplet crosses, as the inner
// and outer times multiply. It reads the ends and the parent chain, so it runs while these are
// set: after linking in AttachTuplet, before unlinking in DetachTuplet.
void MVScore::MarkTupletSpan(const MVTuplet* tuplet)
{
    MVTuplet* top = tuplet ? const_cast<MVTuplet*>(tuplet)->GetTopParent() : nullptr;
    const MVNote* from = top && top->first ? top->first : (tuplet ? tuplet->first : nullptr);
    const MVNote* to = top && top->last ? top->last : (tuplet ? tuplet->last : nullptr);
    const MVCell* a = from ? from->GetCell() : nullptr;
    const MVCell* b = to ? to->GetCell() : nullptr;
    if (!a || !b || !a->bar || !b->bar || !from->voice)
        return;
    const uint32_t stave = a->stave ? a->stave->index : kMVIndexNone;
    const uint32_t number = from->voice->index;
    // Every bar of the span changes its note times, hence its spacing.
    for (uint32_t i = a->bar->index; i <= b->bar->index && i < barCount; ++i)
        if (MVCell* cell = GetCell(i, stave))
            cell->voices[number].MarkChanged();
    bLayoutDirty = true;
}

// Expects a tuplet that is in no voice's list, because AddHead reuses its next pointer. Both ends
// must carry the same voice number; calls that break this change nothing.
void MVScore::AttachTuplet(MVTuplet* tuplet, MVNote* first, MVNote* last, MVTuplet* parent)
{
    if (!tuplet || !first || !last || first == last || !first->voice || !last->voice ||
        first->voice->index != last->voice->index)
        return;
    tuplet->first = first;
    tuplet->last = last;
    tuplet->parent = parent;
    first->voice->tuplets.AddHead(tuplet);
    if (last->voice != first->voice) {
        last->voice->foreignTuplets.Add(tuplet);
        last->voice->MarkChanged();
    }
    MVTupletSetEndCells(*tuplet);
    // Each note of the span gets the tuplet into its chain, either directly or through the inner
    // tuplets it already belongs to.
    MVTupletWalk(this, first, last, [tuplet, parent](MVNote* note) {
        MVTupletLinkNote(*note, tuplet, parent);
        return true;
    });
    first->voice->MarkChanged();
    MarkTupletSpan(tuplet);
    ++tupletCount;
    bLayoutDirty = true;
}

// Undoes AttachTuplet but does not free the tuplet, so it can be attached again. The span is
// marked and the notes unlinked first, since both steps need first, last and parent.
void MVScore::DetachTuplet(MVTuplet* tuplet)
{
    if (!tuplet || !tuplet->first || !tuplet->last || !tuplet->first->voice || !tuplet->last->voice)
        return;
    MarkTupletSpan(tuplet);
    MVTupletWalk(this, tuplet->first, tuplet->last, [tuplet](MVNote* note) {
        MVTupletUnlinkNote(*note, tuplet);
        return true;
    });
    MVVoice* voice = tuplet->first->voice;
    MVTupletUnlink(*voice, tuplet);
    if (tuplet->last->voice != voice)
        MVVectorRemove(tuplet->last->voice->foreignTuplets, tuplet);
    tuplet->first = nullptr;
    tuplet->last = nullptr;
    tuplet->DetachFromScene();
    // A layout that finds the signature unchanged leaves the nodes alone, so it is reset together
    // with the nodes that were just removed.
    tuplet->sceneSignature = 0;
    voice->MarkChanged();
    if (tupletCount > 0)
        --tupletCount;
    bLayoutDirty = true;
}

void MVScore::DetachNoteFromTuplet(MVNote* note, MVTuplet* tuplet, LVector<MVTupletAttachment>& saved)
{
    if (!note || !tuplet)
        return;
    // Outer tuplets go first: the chain outward, then from its far end in.
    LVector<MVTuplet*> chain;
    uint32_t guard = 0;
    for (MVTuplet* t = tuplet; t && guard++ < kMVTupletChainGuard; t = MVTupletParentOf(t)) {
        if (MVTupletListed(chain, t) || !chain.Add(t))
            break;
    }
    // The chain was copied beforehand because each step may unlink its tuplet and change the
    // parents. Counting from the far end handles the outermost tuplet first.
    for (uint64_t i = chain.GetCount(); i > 0; --i)
        DetachNoteFromOneTuplet(note, chain[i - 1], saved);
}

void MVScore::DetachNoteFromOneTuplet(MVNote* note, MVTuplet* tuplet, LVector<MVTupletAttachment>& saved)
{
    // Read before anything moves: DetachTuplet clears both ends, while the saved record and a new
    // attachment need the former ones.
    MVTuplet* parent = tuplet->parent;
    MVNote* first = tuplet->first;
    MVNote* last = tuplet->last;
    bool detached = false;
    if (note == first && first) {
        if (note->next) {
            MarkTupletSpan(tuplet);
            tuplet->first = static_cast<MVNote*>(note->next);
            MVTupletSetEndCells(*tuplet);
        } else {
            // The tuplet goes on in a later bar: it starts there now.
            MVScoreNoteVoiceIterator it(*note, this);
            // The owning list belongs to the first note's voice, so a start in another bar means
            // detaching and attaching again, which moves the tuplet to that voice's list. If the
            // next note is already last, one note would remain and the tuplet stays detached.
            it.Next();
            MVNote* next = it.Get();
            DetachTuplet(tuplet);
            if (next && next != last)
                AttachTuplet(tuplet, next, last, parent);
        }
    } else if (note == last && last) {
        MVScoreNoteVoiceIterator it(*note, this);
        it.Prev();
        MVNote* previous = it.Get();
        if (!previous)
            return;
        MarkTupletSpan(tuplet);
        tuplet->last = previous;
        MVTupletSetEndCells(*tuplet);
        // The end moved back into an earlier bar. The voice left behind drops the tuplet, and the
        // new end's voice lists it unless that is the first note's own voice, which already has it
        // in tuplets.
        if (previous->voice != note->voice && note->voice) {
            MVVectorRemove(note->voice->foreignTuplets, tuplet);
            if (first && first->voice)
                first->voice->MarkChanged();
            if (previous->voice && (!first || previous->voice != first->voice) &&
                !MVTupletListed(previous->voice->foreignTuplets, tuplet))
                previous->voice->foreignTuplets.Add(tuplet);
        }
    } else {
        // A note inside the span leaves the ends as they are, so nothing is recorded.
        return;
    }
    // A tuplet needs two different ends. When the first of two notes goes, first becomes last and
    // the whole tuplet is detached.
    if (tuplet->first && tuplet->first == tuplet->last) {
        DetachTuplet(tuplet);
        detached = true;
    }
    saved.Add(MVTupletAttachment{tuplet, parent, first, last, detached});
}

// Lists the tuplets that begin (or end) at the note, innermost first. The loop may stop at the
// first one that does not: whatever encloses a tuplet that began earlier began earlier too.
void MVScore::GetTupletHierarchy(MVNote& note, LVector<MVTuplet*>& out, bool starts)
{
    out.SetCount(0);
    uint32_t guard = 0;
    for (MVTuplet* t = note.tuplet; t && guard++ < kMVTupletChainGuard; t = MVTupletParentOf(t)) {
        if ((starts ? t->first : t->last) != &note)
            break;
        if (!out.Add(t))
            return;
    }
}

void MVScore::GetTupletHierarchy(const MVNote& note, LVector<const MVTuplet*>& out, bool starts) const
{
    out.SetCount(0);
    uint32_t guard = 0;
    for (const MVTuplet* t = note.tuplet; t && guard++ < kMVTupletChainGuard; t = MVTupletParentOf(t)) {
        if ((starts ? t->first : t->last) != &note)
            break;
        if (!out.Add(t))
            return;
    }
}

// --- Breaking and restoring ----------------------------------------------------

void MVScore::BreakConnections(MVTuplet* tuplet, bool atStart)
{
    if (!tuplet || !tuplet->first || !tuplet->last || !tuplet->first->voice)
        return;
    MVVoice* firstVoice = tuplet->first->voice;
    // Both ends leave together with the voice, so the links stay valid and just the drawing goes.
    if (firstVoice == tuplet->last->voice) {
        tuplet->DetachFromScene();
        return;
    }
    MarkTupletSpan(tuplet);
    MVTupletWalk(this, tuplet->first, tuplet->last, [tuplet](MVNote* note) {
        MVTupletUnlinkNote(*note, tuplet);
        return true;
    });
    // Just the far side's entry is removed: with atStart the one in the first note's voice,
    // otherwise the one in the last note's voice. The departing voice keeps its entry and the
    // tuplet keeps first and last, from which RestoreTupletConnections later finds what to rejoin.
    if (atStart)
        MVTupletUnlink(*firstVoice, tuplet);
    else if (tuplet->last->voice)
        MVVectorRemove(tuplet->last->voice->foreignTuplets, tuplet);
    tuplet->DetachFromScene();
    tuplet->sceneSignature = 0;
}

void MVScore::RestoreConnections(MVTuplet* tuplet, bool atStart)
{
    if (!tuplet || !tuplet->first || !tuplet->last || tuplet->first == tuplet->last || !tuplet->first->voice ||
        !tuplet->last->voice || tuplet->first->voice == tuplet->last->voice)
        return;
    // Puts back the entry BreakConnections removed. The membership tests keep a tuplet from being
    // listed twice, which in the chained list would overwrite its next pointer.
    if (atStart) {
        if (!MVTupletOwns(*tuplet->first->voice, tuplet))
            tuplet->first->voice->tuplets.AddHead(tuplet);
    } else if (!MVTupletListed(tuplet->last->voice->foreignTuplets, tuplet)) {
        tuplet->last->voice->foreignTuplets.Add(tuplet);
    }
    MVTupletSetEndCells(*tuplet);
    // The parent: the smallest tuplet around the notes that holds this one.
    MVTuplet* parent = nullptr;
    uint32_t parentCount = 0;
    const MVTuplet* previousChain = nullptr;
    MVTupletWalk(this, tuplet->first, tuplet->last, [&](MVNote* note) {
        // Neighbouring notes with the same innermost tuplet have the same chain, so it is searched
        // once.
        if (note->tuplet == previousChain)
            return true;
        previousChain = note->tuplet;
        uint32_t guard = 0;
        for (MVTuplet* x = note->tuplet; x && guard++ < kMVTupletChainGuard; x = MVTupletParentOf(x)) {
            if (x == tuplet || !tuplet->IsContained(*x))
                continue;
            // With a 6-note tuplet inside a 12-note one around this span, the 6-note one wins, as
            // the parent is the nearest enclosing tuplet. Relinking waits for a second walk,
            // because it changes the chains searched here.
            const uint32_t n = x->GetNoteCount();
            if (!parent || n < parentCount) {
                parent = x;
                parentCount = n;
            }
        }
        return true;
    });
    tuplet->parent = parent;
    MVTupletWalk(this, tuplet->first, tuplet->last, [tuplet, parent](MVNote* note) {
        MVTupletLinkNote(*note, tuplet, parent);
        return true;
    });
    MarkTupletSpan(tuplet);
}

void MVScore::BreakTupletConnections(MVVoice& voice)
{
    // Copies: breaking edits the other end's lists.
    LVector<MVTuplet*> foreign = voice.foreignTuplets;
    for (MVTuplet* t : foreign)
        BreakConnections(t, true);
    // No copy is needed here: with atStart false this voice's own list is not edited, so t->next
    // stays valid.
    for (MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next)
        BreakConnections(t, false);
}

void MVScore::RestoreTupletConnections(MVVoice& voice)
{
    LVector<MVTuplet*> foreign = voice.foreignTuplets;
    // A foreign tuplet missing from its first note's voice was broken at that end; one still
    // listed there needs nothing.
    for (MVTuplet* t : foreign)
        if (t && t->first && t->first->voice && !MVTupletOwns(*t->first->voice, t))
            RestoreConnections(t, true);
    for (MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next)
        if (t->last && t->last->voice && !MVTupletListed(t->last->voice->foreignTuplets, t))
            RestoreConnections(t, false);
}
