// Ties, slurs and the bookkeeping of connections: tie partners, the slur
// records and queries, and breaking and restoring the registrations of
// notes, voices, cells, bars and staves that leave the score for a while.
//
// Every slur is listed, at each of its ends, either in the note's slurs
// (registered) or, while the other end is out of the score, in its
// parkedSlurs. So whichever end goes first, the slur is found from it and
// both ends let go together: no pointer to a freed note or slur remains.

#include "app/model/MVTiesSlurs.h"

#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVScoreQueries.h"

namespace {

// Grace chains are short; the count guards against a damaged loop.
constexpr uint32_t kMVTiesSlursChainGuard = 1u << 20;

template <class T>
bool MVTiesSlursContains(const LVector<T*>& v, const T* item)
{
    for (const T* x : v)
        if (x == item)
            return true;
    return false;
}

// Removes the first occurrence, keeping the order of the rest.
template <class T>
bool MVTiesSlursRemoveOne(LVector<T*>& v, const T* item)
{
    const uint64_t n = v.GetCount();
    for (uint64_t i = 0; i < n; ++i) {
        if (v[i] != item)
            continue;
        for (uint64_t j = i + 1; j < n; ++j)
            v[j - 1] = v[j];
        v.SetCount(n - 1);
        return true;
    }
    return false;
}

template <class T>
void MVTiesSlursRemoveAll(LVector<T*>& v, const T* item)
{
    // A slur on one note is listed twice by AttachSlur, so a single removal could leave an entry
    // behind.
    while (MVTiesSlursRemoveOne(v, item)) {
    }
}

// The end of the slur that is not note; null for a slur on one note.
MVBaseNote* MVTiesSlursOtherEnd(const MVSlur& slur, const MVBaseNote* note)
{
    MVBaseNote* other = slur.start == note ? slur.end : slur.start;
    return other == note ? nullptr : other;
}

// The slur leaves both its ends and the scene.
void MVTiesSlursCutLoose(MVSlur& slur)
{
    slur.DetachFromScene();
    // The ends are copied first because the loop still needs them after the slur has forgotten
    // both. From here on IsAttached is false, and a second cut of the same slur finds no ends to
    // visit.
    MVBaseNote* ends[2] = {slur.start, slur.end};
    slur.start = nullptr;
    slur.end = nullptr;
    for (MVBaseNote* end : ends) {
        if (!end)
            continue;
        const MVNoteMarks& marks = end->Marks();
        // A note that lists nothing is not opened for editing. For a slur on one note this also
        // ends the second turn early when the first turn emptied both lists.
        if (marks.slurs.IsEmpty() && marks.parkedSlurs.IsEmpty())
            continue;
        MVNoteMarks* edit = end->EditMarks();
        MVTiesSlursRemoveAll(edit->slurs, &slur);
        MVTiesSlursRemoveAll(edit->parkedSlurs, &slur);
    }
}

bool MVTiesSlursBarInScore(const MVScore& score, const MVBar* bar)
{
    // The index alone is no proof: a bar out of the score may still carry an index that another
    // bar holds now, so the pointer at that place must match too.
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

// The note before note in its voice, or the last note of the same voice in
// the cell of the same stave one bar before; null for the first bar.
MVNote* MVTiesSlursPreviousNote(const MVScore* score, MVNote& note)
{
    MVVoice* voice = note.voice;
    if (!voice)
        return nullptr;
    MVNote* previous = nullptr;
    for (MVNote* n = voice->notes.GetHead(); n && n != &note; n = static_cast<MVNote*>(n->next))
        previous = n;
    if (previous)
        return previous;
    const MVCell* cell = voice->cell;
    MVCell* before = cell ? MVGetPreviousCell(score, *cell) : nullptr;
    if (!before)
        return nullptr;
    // Only one bar back is looked at: an empty voice there gives null, not the last note of a
    // still earlier bar. The modulo keeps the voice number inside the cell's array.
    MVNote* last = nullptr;
    for (MVNote* n = before->voices[voice->index % MVCell::kVoiceCount].notes.GetHead(); n;
         n = static_cast<MVNote*>(n->next))
        last = n;
    return last;
}

MVPitch* MVTiesSlursFirstOfStep(MVBaseNote& note, uint32_t step)
{
    // Only the step is compared, not the accidental, so when a chord has two pitches on one step
    // just the first of them is found as a tie's host or target.
    for (MVPitch* p : note.pitches)
        if (p && p->step == step)
            return p;
    return nullptr;
}

// The pitch of the previous note whose tie ends on pitch.
MVPitch* MVTiesSlursTieHost(const MVScore* score, const MVPitch& pitch)
{
    if (!pitch.note || pitch.note->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    MVNote* previous = MVTiesSlursPreviousNote(score, *static_cast<MVNote*>(pitch.note));
    MVPitch* host = previous ? MVTiesSlursFirstOfStep(*previous, pitch.step) : nullptr;
    const MVTie* tie = host ? host->Marks().tie : nullptr;
    // Sitting on the right step is not enough: a tie with no target yet, or one that ends on
    // another pitch, gives null.
    return tie && tie->to == &pitch ? host : nullptr;
}

void MVTiesSlursVoiceChanged(const MVPitch* pitch)
{
    if (MVVoice* voice = pitch && pitch->note ? pitch->note->GetVoice() : nullptr)
        voice->MarkChanged();
}

template <class F>
void MVTiesSlursForChain(MVBaseNote* note, F f)
{
    uint32_t guard = 0;
    // f runs on the note itself first, then on its grace notes, and the next link is read after f
    // returns, so f must not free the note it is given.
    for (MVBaseNote* n = note; n && guard++ < kMVTiesSlursChainGuard; n = n->graceNotes)
        f(*n);
}

} // namespace

// --- Records ------------------------------------------------------------------------

MVTie::~MVTie()
{
    // Each pitch is cleared only while it still names this tie, so one that has since taken
    // another tie keeps it.
    if (to && to->Marks().tieIn == this)
        to->EditMarks()->tieIn = nullptr;
    if (from && from->Marks().tie == this)
        from->EditMarks()->tie = nullptr;
}

void MVTie::DetachFromScene()
{
    links[0].Clear();
    links[1].Clear();
}

MVSlur::~MVSlur()
{
    // The cut comes first because it clears the links through DetachFromScene, and the loop below
    // then frees them.
    MVTiesSlursCutLoose(*this);
    for (MVSlurPoint* point : curves)
        delete point;
    curves.SetCount(0);
    for (MVNodeLink* link : links)
        delete link;
    links.SetCount(0);
}

bool MVSlur::IsAttached() const
{
    // Both ends must list the slur in slurs. While one end is broken off, the other has it in
    // parkedSlurs, so the slur counts as not attached although start and end are still set.
    return start && end && MVTiesSlursContains(start->Marks().slurs, this) &&
           MVTiesSlursContains(end->Marks().slurs, this);
}

bool MVSlur::IsAttachedOn(uint32_t staveIndex, uint32_t voice) const
{
    if (!IsAttached())
        return false;
    const MVVoice* v = start->GetVoice();
    const MVCell* cell = start->GetCell();
    return v && v->index == voice && cell && cell->stave && cell->stave->index == staveIndex;
}

void MVSlur::DetachFromScene()
{
    for (MVNodeLink* link : links)
        if (link)
            link->Clear();
}

void MVDetachPitchTies(MVPitch& pitch)
{
    // The two sides are treated differently. A tie that ends here lives on with its host and only
    // loses its target, the state FindTieHostPitchWithNoTarget looks for; a tie that starts here
    // is deleted.
    const MVPitchMarks& marks = pitch.Marks();
    if (marks.tieIn && marks.tieIn->to == &pitch)
        marks.tieIn->to = nullptr;
    if (MVTie* tie = marks.tie) {
        // With both directions of this link cut, the destructor leaves this pitch alone and clears
        // only the target's tieIn.
        pitch.EditMarks()->tie = nullptr;
        tie->from = nullptr;
        delete tie;
    }
    if (marks.tieIn)
        pitch.EditMarks()->tieIn = nullptr;
}

void MVDetachNoteSlurs(MVBaseNote& note)
{
    // Each cut takes the slur off this note's lists as well.
    for (;;) {
        const MVNoteMarks& marks = note.Marks();
        MVSlur* slur = !marks.slurs.IsEmpty()         ? marks.slurs[0]
                       : !marks.parkedSlurs.IsEmpty() ? marks.parkedSlurs[0]
                                                      : nullptr;
        if (!slur)
            return;
        // The cut clears only the lists of the slur's own ends, so without this branch a stray
        // entry would stay first and the loop would never finish.
        if (slur->start != &note && slur->end != &note) {
            // A stray registration: drop it without touching the slur.
            MVNoteMarks* edit = note.EditMarks();
            MVTiesSlursRemoveAll(edit->slurs, slur);
            MVTiesSlursRemoveAll(edit->parkedSlurs, slur);
            continue;
        }
        MVTiesSlursCutLoose(*slur);
    }
}

void MVHandOverSlurs(MVBaseNote& to, MVBaseNote& from)
{
    const MVNoteMarks& had = from.Marks();
    if (had.slurs.IsEmpty() && had.parkedSlurs.IsEmpty()) {
        if (!to.Marks().slurs.IsEmpty() || !to.Marks().parkedSlurs.IsEmpty()) {
            to.EditMarks()->slurs = LVector<MVSlur*>();
            to.EditMarks()->parkedSlurs = LVector<MVSlur*>();
        }
        return;
    }
    // Out of memory the slurs stay with from.
    MVNoteMarks* marks = to.EditMarks();
    if (!marks)
        return;
    marks->slurs = static_cast<LVector<MVSlur*>&&>(from.EditMarks()->slurs);
    marks->parkedSlurs = static_cast<LVector<MVSlur*>&&>(from.EditMarks()->parkedSlurs);
    // Parked slurs are repointed too, since their ends still name from. The two tests are separate
    // because a slur on one note has from at both ends.
    for (LVector<MVSlur*>* list : {&marks->slurs, &marks->parkedSlurs})
        for (MVSlur* slur : *list) {
            if (slur->start == &from)
                slur->start = &to;
            if (slur->end == &from)
                slur->end = &to;
        }
}

// --- Ties -----------------------------------------------------------------------------

MVTie* MVScore::CreateTie()
{
    // The new tie has no ends and is not counted yet; SetPitchTie binds and counts it. Null when
    // memory runs out.
    return new (std::nothrow) MVTie;
}

void MVScore::DestroyTie(MVTie* tie)
{
    if (!tie)
        return;
    // Only a tie its pitch still holds is in tieCount; one that SetPitchTie returned has been
    // counted out already and has a null from. This must precede the delete, whose destructor
    // clears the pitch's mark.
    if (tie->from && tie->from->Marks().tie == tie) {
        if (tieCount > 0)
            --tieCount;
        MVTiesSlursVoiceChanged(tie->from);
        bLayoutDirty = true;
    }
    delete tie;
}

// Puts tie on pitch, or takes the pitch's tie off when tie is null. The tie that was there comes
// back unbound and undeleted, for the caller to keep or destroy; null can also mean no change or
// no memory.
MVTie* MVScore::SetPitchTie(MVPitch* pitch, MVTie* tie)
{
    if (!pitch)
        return nullptr;
    MVTie* old = pitch->Marks().tie;
    if (old == tie)
        return nullptr;
    // Asked before anything is altered, so a failure leaves the old tie and the count as they
    // were.
    if (tie && !pitch->EditMarks())
        return nullptr;
    if (old) {
        pitch->EditMarks()->tie = nullptr;
        old->DetachFromScene();
        if (old->to && old->to->Marks().tieIn == old)
            old->to->EditMarks()->tieIn = nullptr;
        old->to = nullptr;
        old->from = nullptr;
        if (tieCount > 0)
            --tieCount;
    }
    // Moving a tie from P to a bare Q with five ties counted: the inner call takes it off P and
    // leaves four, the increment makes five again. That inner call also clears tie->to, so a moved
    // tie has to be given its target anew.
    if (tie) {
        // Taken from the pitch it had.
        if (tie->from && tie->from != pitch)
            SetPitchTie(tie->from, nullptr);
        pitch->EditMarks()->tie = tie;
        tie->from = pitch;
        ++tieCount;
        if (pitch->note) {
            pitch->note->bStartsTie = true;
            if (MVVoice* voice = pitch->note->GetVoice())
                voice->bMayStartTies = true;
        }
    }
    MVTiesSlursVoiceChanged(pitch);
    bLayoutDirty = true;
    return old;
}

MVPitch* MVFindTieTarget(MVScore* score, MVPitch& pitch)
{
    if (!pitch.note || pitch.note->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    MVScoreNoteVoiceIterator it(*static_cast<MVNote*>(pitch.note), score);
    it.Next();
    MVNote* next = it.Get();
    if (!next || next->IsRest())
        return nullptr;
    return MVTiesSlursFirstOfStep(*next, pitch.step);
}

bool MVPitch::IsTieTarget() const
{
    return MVTiesSlursTieHost(MVGetScore(note), *this) != nullptr;
}

MVPitch* MVScore::GetTieHost(MVPitch* pitch)
{
    return pitch ? MVTiesSlursTieHost(this, *pitch) : nullptr;
}

MVPitch* MVScore::FindTieHostPitchWithNoTarget(uint32_t step, MVPitch* pitch)
{
    if (!pitch || !pitch->note || pitch->note->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    MVNote* previous = MVTiesSlursPreviousNote(this, *static_cast<MVNote*>(pitch->note));
    if (!previous || previous->IsRest())
        return nullptr;
    MVPitch* host = MVTiesSlursFirstOfStep(*previous, step);
    const MVTie* tie = host ? host->Marks().tie : nullptr;
    return tie && !tie->to ? host : nullptr;
}

// --- Slurs ----------------------------------------------------------------------------

void MVScore::AttachSlur(MVSlur* slur, MVBaseNote* start, MVBaseNote* end)
{
    if (!slur || !start || !end)
        return;
    // Bound elsewhere: let go there first, so that no end keeps it.
    if (slur->start || slur->end)
        DetachSlur(slur);
    MVNoteMarks* a = start->EditMarks();
    MVNoteMarks* b = end->EditMarks();
    if (!a || !b || !a->slurs.Add(slur))
        return;
    // The first entry is taken back so that no end lists a slur the other does not know. start and
    // end are set only after both lists have it; on failure the slur stays unbound.
    if (!b->slurs.Add(slur)) {
        MVTiesSlursRemoveOne(a->slurs, slur);
        return;
    }
    slur->start = start;
    slur->end = end;
    slur->bRelink = true;
    bSlursAttached = true;
    bLayoutDirty = true;
}

void MVScore::DetachSlur(MVSlur* slur)
{
    if (!slur)
        return;
    MVTiesSlursCutLoose(*slur);
    bLayoutDirty = true;
}

void MVScore::DestroySlur(MVSlur* slur)
{
    if (!slur)
        return;
    MVTiesSlursRemoveAll(slurs, slur);
    delete slur;
}

void MVScore::DetachSlursOnNoteDestroy(MVBaseNote* note)
{
    MVTiesSlursForChain(note, [](MVBaseNote& n) { MVDetachNoteSlurs(n); });
}

bool MVScore::IsInSlur(const MVBaseNote& note) const
{
    const MVVoice* voice = note.GetVoice();
    const int64_t v = voice ? voice->index : -1;
    const MVCell* cell = note.GetCell();
    const MVBar* bar = cell ? cell->bar : nullptr;
    if (!cell || !bar || !cell->stave)
        return false;
    const float x = note.GetBarPosition();
    const uint32_t e = bar->index;
    const uint32_t s = cell->stave->index;
    for (uint64_t i = slurs.GetCount(); i-- > 0;) {
        const MVSlur* slur = slurs[i];
        if (!slur || v < 0 || !slur->IsAttachedOn(s, static_cast<uint32_t>(v)))
            continue;
        const MVBaseNote* a = slur->start;
        const MVBaseNote* b = slur->end;
        const MVCell* ca = a->GetCell();
        const MVCell* cb = b->GetCell();
        if (!ca || !cb || !ca->bar || !cb->bar)
            continue;
        const uint32_t ga = ca->bar->index;
        const uint32_t gb = cb->bar->index;
        const float xa = a->GetBarPosition();
        const float xb = b->GetBarPosition();
        // For a slur from bar 2 at 0.5 to bar 4 at 0.25, all of bar 3 is inside; in bar 2 the
        // start note and positions from 0.5 on; in bar 4 positions below 0.25. The end note itself
        // is not inside.
        if (ga < e && e < gb)
            return true;
        if (ga == e && &note == a)
            return true;
        if (ga == e && x >= xa && (e < gb || xb > x))
            return true;
        if (gb == e && &note != b && xb > x && (ga < e || x > xa))
            return true;
    }
    return false;
}

// --- Breaking and restoring -------------------------------------------------------------

void MVScore::BreakConnections(MVBaseNote* note)
{
    MVTiesSlursForChain(note, [](MVBaseNote& n) {
        // The note that leaves keeps its own slurs list, which is the record RestoreConnections
        // works from. Only the other end moves the slur, from slurs to parkedSlurs.
        for (MVSlur* slur : n.Marks().slurs) {
            MVBaseNote* other = MVTiesSlursOtherEnd(*slur, &n);
            // If both ends leave, the second break finds the slur already gone from its own list
            // and changes nothing: after A is broken, B has it parked, and restoring A brings it
            // back to B's slurs.
            if (other && MVTiesSlursRemoveOne(other->EditMarks()->slurs, slur) &&
                !MVTiesSlursContains(other->Marks().parkedSlurs, slur))
                // Out of memory the slur is only less findable from there.
                other->EditMarks()->parkedSlurs.Add(slur);
            slur->DetachFromScene();
        }
        for (MVPitch* pitch : n.pitches)
            if (MVTie* tie = pitch ? pitch->Marks().tie : nullptr)
                tie->DetachFromScene();
        MVBreakPitchConnections(n);
    });
}

void MVScore::RestoreConnections(MVBaseNote* note)
{
    bSlursAttached = true;
    MVTiesSlursForChain(note, [](MVBaseNote& n) {
        for (MVSlur* slur : n.Marks().slurs) {
            MVBaseNote* other = MVTiesSlursOtherEnd(*slur, &n);
            if (!other)
                continue;
            MVNoteMarks* marks = other->EditMarks();
            if (!marks)
                continue;
            // The parked entry goes only after the registration has been added; if Add fails, the
            // slur is still found from this end.
            if (!MVTiesSlursContains(marks->slurs, slur) && marks->slurs.Add(slur))
                MVTiesSlursRemoveAll(marks->parkedSlurs, slur);
            // The scene makes the slur's nodes again from its start.
            slur->bRelink = true;
        }
        MVRestorePitchConnections(n);
    });
}

void MVScore::BreakConnections(MVVoice* voice)
{
    if (!voice)
        return;
    for (MVNote* note = voice->notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
        for (MVLyric* lyric = note->lyrics.GetHead(); lyric; lyric = lyric->next)
            lyric->DetachFromScene();
        BreakConnections(static_cast<MVBaseNote*>(note));
    }
    BreakTupletConnections(*voice);
}

void MVScore::RestoreConnections(MVVoice* voice)
{
    if (!voice)
        return;
    for (MVNote* note = voice->notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
        RestoreConnections(static_cast<MVBaseNote*>(note));
    RestoreTupletConnections(*voice);
}

void MVScore::BreakConnections(MVCell* cell)
{
    if (!cell)
        return;
    for (MVVoice& voice : cell->voices)
        BreakConnections(&voice);
    DetachHairpins(*cell);
    DetachOctaveMarks(*cell);
    DetachPedalLines(*cell);
    DetachGuitarLines(*cell);
    DetachVibratos(*cell);
}

void MVScore::RestoreConnections(MVCell* cell)
{
    if (!cell)
        return;
    for (MVVoice& voice : cell->voices)
        RestoreConnections(&voice);
    RestoreRangeMarkRegistrations(*cell);
}

void MVScore::BreakConnections(MVBar* bar)
{
    if (!bar)
        return;
    for (uint32_t i = 0; i < bar->cellCount && i < staveCount; ++i)
        BreakConnections(bar->cells[i]);
}

void MVScore::RestoreConnections(MVBar* bar)
{
    if (!bar)
        return;
    for (uint32_t i = 0; i < bar->cellCount && i < staveCount; ++i)
        RestoreConnections(bar->cells[i]);
}

void MVScore::BreakConnections(MVStave* stave)
{
    if (!stave || stave->index >= staveCount)
        return;
    // Cells are found by the stave's number, so this must run while the stave still stands at its
    // index; afterwards the number could name another stave's cells.
    for (uint32_t b = 0; b < barCount; ++b)
        BreakConnections(bars[b]->GetCell(stave->index));
}

void MVScore::RestoreConnections(MVStave* stave)
{
    if (!stave || stave->index >= staveCount)
        return;
    for (uint32_t b = 0; b < barCount; ++b)
        RestoreConnections(bars[b]->GetCell(stave->index));
}

// --- Note ranges ----------------------------------------------------------------------

void MVGetNotesInRange(LVector<const MVBaseNote*>& out, const MVBaseNote* first, const MVBaseNote* last,
                       const MVScore& score)
{
    out.SetCount(0);
    if (!first || !last)
        return;
    const MVVoice* v0 = first->GetVoice();
    const MVVoice* v1 = last->GetVoice();
    const MVCell* c0 = first->GetCell();
    const MVCell* c1 = last->GetCell();
    // Voices are compared by number because each cell has voices of its own, whereas the stave
    // must be the same object.
    if (!v0 || !v1 || !c0 || !c1 || v0->index != v1->index || !c0->stave || c0->stave != c1->stave ||
        !MVTiesSlursBarInScore(score, c0->bar) || !MVTiesSlursBarInScore(score, c1->bar))
        return;
    const uint32_t stave = c0->stave->index;
    // The walk starts at the note that carries first, not at the head of
    // its voice.
    const MVBaseNote* carrier = first;
    for (uint32_t guard = 0; carrier && carrier->GetNoteClassType() == MVNoteClassGraceNote &&
                             guard < kMVTiesSlursChainGuard;
         ++guard)
        carrier = static_cast<const MVGraceNote*>(carrier)->host;
    // Only when the chain ends at a full note in first's voice is the shortcut taken; otherwise
    // the walk begins at the head and still meets first if it is there.
    const bool direct = carrier && carrier->GetNoteClassType() == MVNoteClassNote && carrier->GetVoice() == v0;
    bool started = false;
    for (uint32_t b = c0->bar->index; b < score.barCount && b <= c1->bar->index; ++b) {
        const MVCell* cell = score.bars[b]->GetCell(stave);
        if (!cell)
            continue;
        const MVNote* head = cell->voices[v0->index % MVCell::kVoiceCount].notes.GetHead();
        if (direct && b == c0->bar->index && cell == c0)
            head = static_cast<const MVNote*>(carrier);
        for (const MVNote* n = head; n; n = static_cast<const MVNote*>(n->next)) {
            // The grace notes left to right, then the note.
            const MVBaseNote* x = n;
            // For a note n with grace note g1 and, behind that, g2, x goes out to g2 and the loop
            // below returns through host: g2, g1, n. If first is g1, g2 is passed over.
            uint32_t guard = 0;
            while (x->graceNotes && guard++ < kMVTiesSlursChainGuard)
                x = x->graceNotes;
            for (;;) {
                if (x == first)
                    started = true;
                if (started) {
                    // A list cut short by lack of memory would look like a real range, so it is
                    // emptied.
                    if (!out.Add(x)) {
                        out.SetCount(0);
                        return;
                    }
                    // Tested only after the start was met, so a last that precedes first does not
                    // end the walk; equal first and last give one entry.
                    if (x == last)
                        return;
                }
                if (x == n)
                    break;
                x = static_cast<const MVGraceNote*>(x)->host;
                if (!x)
                    break;
            }
        }
    }
    // last was never met after first: no range.
    out.SetCount(0);
}

uint32_t MVGetNotesTotalTimeInRange(const MVBaseNote* first, const MVBaseNote* last, const MVScore& score)
{
    LVector<const MVBaseNote*> notes;
    MVGetNotesInRange(notes, first, last, score);
    // Summed in 64 bits and capped at UINT32_MAX, so a long range cannot wrap to a small number. A
    // quarter, a grace note and a half give 2048 + 4096 = 6144; a negative duration adds nothing.
    uint64_t total = 0;
    for (const MVBaseNote* n : notes)
        if (n->GetNoteClassType() == MVNoteClassNote) {
            const int32_t d = MVComputeNoteDuration(n);
            total += d > 0 ? static_cast<uint64_t>(d) : 0;
        }
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}
