/*
 * Keeps each voice's notes linked in order of position, hangs grace notes off a note as a chain,
 * and lets marks follow a note through a list of bindings threaded through it. MVScore's attach,
 * detach and move methods carry notes into and out of voices and keep the voice pointer, tuplet,
 * slur and mark links and the layout flag in step. A note has to be out of its voice, or a grace
 * note out of its chain, before DestroyNote accepts it. Objects are allocated without exceptions,
 * so the creating methods return null when memory runs out.
 */
#include "app/model/MVNote.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

#include "app/model/MVArrayUtil.h"
#include "app/model/MVScore.h"

namespace {

constexpr int32_t kMVNoteFirstAccent = 1;
constexpr int32_t kMVNoteLastAccent = 12;
constexpr int32_t kMVNoteFirstTwoNoteTremolo = MVTremolo::kFirstTwoNoteType;

// An articulation of that type unless the note has one already; the
// newest stands first, as the accent command leaves them.
void MVNoteAddAccent(MVBaseNote& note, int32_t type)
{
    // Out of range types are dropped before the cast to MVAccentType below: 0 or 13 adds nothing,
    // 1 and 12 are both accepted.
    if (type < kMVNoteFirstAccent || type > kMVNoteLastAccent)
        return;
    for (const MVArticulationMark* m = note.articulations.GetHead(); m; m = m->next)
        if (m->type == type)
            return;
    MVArticulationMark* mark = new (std::nothrow) MVArticulationMark;
    if (!mark)
        return;
    mark->type = static_cast<MVAccentType>(type);
    mark->note = &note;
    note.articulations.AddHead(mark);
}

// The settings a note and a grace note made from it share.
void MVNoteCopySettings(MVBaseNote& to, const MVBaseNote& from)
{
    // Marks are cloned rather than shared, since each one points back at a single note. Every
    // clone goes in at the head, so a source list of 3, 7 arrives as 7, 3 on a note that had none.
    to.noteType = from.noteType;
    for (const MVArticulationMark* m = from.articulations.GetHead(); m; m = m->next)
        MVNoteAddAccent(to, m->type);
    to.stemOrientation = from.stemOrientation;
    to.ornament = from.ornament;
    to.ornamentOffset = from.ornamentOffset;
    to.stemLength = from.stemLength;
    to.dots = from.dots;
    to.bStemFixed = from.bStemFixed;
}

// Non-finite or negative positions would put a note outside its bar body.
float MVNoteSanePosition(float x)
{
    // The finite test is needed besides x > 0, which would let positive infinity through. 3.5
    // stays as it is; -2 and NaN become 0.
    return std::isfinite(x) && x > 0 ? x : 0.0f;
}

// Callers compare the result with 2 just after linking a note and with 1 just after removing one,
// to see whether a cell has changed between one voice in use and two.
uint32_t MVNoteVoicesWithNotes(const MVCell& cell)
{
    uint32_t n = 0;
    for (const MVVoice& v : cell.voices)
        if (!v.notes.IsEmpty())
            ++n;
    return n;
}

// The stave index of a cell in the score, kMVIndexNone when it has none.
uint32_t MVNoteCellStaveIndex(const MVCell& cell)
{
    // The index stored in the stave is taken when it is set; otherwise the cell's slot in its bar
    // serves, because a bar's cells are arranged by stave.
    if (cell.stave && cell.stave->index != kMVIndexNone)
        return cell.stave->index;
    const MVBar* bar = cell.bar;
    if (bar)
        for (uint32_t i = 0; i < bar->cellCount; ++i)
            if (bar->cells[i] == &cell)
                return i;
    return kMVIndexNone;
}

// Gives the outermost tuplet around t, which is t itself when it has no parent, and null for null.
// A tuplet that is its own parent counts as outermost.
const MVTuplet* MVNoteTopTuplet(const MVTuplet* t)
{
    // Chains are short; the walk count guards against a loop.
    for (uint32_t guard = 0; t && t->parent && t->parent != t && guard < 1024; ++guard)
        t = t->parent;
    return t;
}

MVNote* MVNoteLastOf(MVVoice& voice)
{
    MVNote* last = voice.notes.GetHead();
    while (last && last->next)
        last = static_cast<MVNote*>(last->next);
    return last;
}

// A grace note that is really linked into a chain; a detached one keeps
// its host pointer.
bool MVNoteGraceInChain(const MVGraceNote& grace)
{
    // Both directions have to agree. After DetachGraceNote the grace note's host is still set, but
    // the host no longer points back, so this yields false.
    return grace.host && grace.host->graceNotes == &grace;
}

void MVNoteMarkVoiceChanged(MVBaseNote* note)
{
    if (MVVoice* voice = note ? note->GetVoice() : nullptr)
        voice->MarkChanged();
}

// Moves pitches, slurs and the grace chain from one note to the other and leaves from alive
// without them. The receiver's own graceNotes pointer is overwritten without being freed, so
// callers must first make sure it is null.
void MVNoteTakePitches(MVBaseNote& to, MVBaseNote& from)
{
    // The vector holds plain pointers, so the old pitches have to be deleted before the assignment
    // replaces them.
    for (MVPitch* pitch : to.pitches)
        delete pitch;
    to.pitches = std::move(from.pitches);
    for (MVPitch* pitch : to.pitches) {
        // A moved pitch still names its former note and carries that note's scene links, so both
        // are reset here.
        pitch->note = &to;
        pitch->link.Clear();
        for (MVNodeLink& link : pitch->links)
            link.Clear();
    }
    // to's slurs give way to from's; neither note gains a record for none.
    MVHandOverSlurs(to, from);
    to.graceNotes = from.graceNotes;
    from.graceNotes = nullptr;
    if (to.graceNotes)
        to.graceNotes->host = &to;
}

} // namespace

// --- Note classes ---------------------------------------------------------

const MVNoteMarks kMVNoNoteMarks;

// partnerTremolo is not deleted here, so a tremolo stored there needs another owner. Deleting the
// marks that were never set is harmless, as they are null.
MVNoteMarks::~MVNoteMarks()
{
    delete tremolo;
    delete pauseMark;
    delete slideOut;
    delete slideIn;
    delete arpeggio;
}

// The records on one note form a doubly linked list with its head in the note, so binding and
// unbinding take constant time. Binding C to a note that holds A, B gives C, A, B; binding to null
// only unlinks.
void MVBoundNote::Bind(MVBaseNote* note)
{
    // Binding again to the same note keeps the record's place in the list.
    if (note == m_note)
        return;
    if (m_note) {
        if (m_previous)
            m_previous->m_next = m_next;
        else
            m_note->m_bindings = m_next;
        if (m_next)
            m_next->m_previous = m_previous;
    }
    m_note = note;
    m_previous = nullptr;
    m_next = nullptr;
    if (note) {
        m_next = note->m_bindings;
        if (m_next)
            m_next->m_previous = this;
        note->m_bindings = this;
    }
}

// Cuts loose the records of one owner kind from a note and from all grace notes chained to it,
// leaving each at the position it had. The owner kind must be one whose MVBoundNote is the note
// member of an MVCellBinding, because the address of the binding is computed from that layout.
void MVUnbindFromNote(const MVBaseNote* note, MVBoundNote::Owner owner)
{
    // A chain longer than this is a damaged one; the walk stops there.
    constexpr uint32_t kGuard = 4096;
    uint32_t guard = 0;
    for (const MVBaseNote* n = note; n && guard++ < kGuard; n = n->graceNotes) {
        MVBoundNote* next = nullptr;
        for (MVBoundNote* bound = n->GetFirstBinding(); bound; bound = next) {
            // Fetched before the record is unbound, since unbinding clears its link to the next
            // one.
            next = bound->GetNextOnNote();
            if (bound->GetOwner() != owner)
                continue;
            MVCellBinding* binding = reinterpret_cast<MVCellBinding*>(reinterpret_cast<char*>(bound) -
                                                                     offsetof(MVCellBinding, note));
            // The position has to be stored while the note is still known; from then on
            // MVCellMark::GetBarPosition answers with this x.
            binding->x = n->GetBarPosition();
            binding->note = nullptr;
            if (MVNodeLink* link = bound->GetOwnerLink())
                link->Dirty();
        }
    }
}

// Each null assignment takes the head record off the list, which is what ends the first loop.
// Deleting the first grace note runs this same destructor on it and so frees the whole chain,
// which is why a grace note leaving a chain must give up its graceNotes pointer first.
MVBaseNote::~MVBaseNote()
{
    // Whatever still follows the note (a copy kept for undo, a lyric
    // line's point) is left pointing at no note rather than a freed one.
    while (m_bindings)
        *m_bindings = nullptr;
    for (MVPitch* pitch : pitches)
        delete pitch;
    pitches.SetCount(0);
    delete graceNotes;
    graceNotes = nullptr;
    articulations.Clear();
    MVDetachNoteSlurs(*this);
    delete m_marks;
}

// The marks record is made on first use, so notes without such marks carry none. The result is
// null when it can't be allocated, and callers have to check for that.
MVNoteMarks* MVBaseNote::EditMarks()
{
    if (!m_marks)
        m_marks = new (std::nothrow) MVNoteMarks;
    return m_marks;
}

// Drops only the links to scene nodes, of the note and of its pitches. Voice, tuplet, pitches and
// grace notes stay as they are.
void MVBaseNote::DetachFromScene()
{
    for (MVNodeLink& link : links)
        link.Clear();
    for (MVPitch* pitch : pitches) {
        pitch->link.Clear();
        for (MVNodeLink& link : pitch->links)
            link.Clear();
    }
}

bool MVBaseNote::HasBacksidePitch() const
{
    for (const MVPitch* pitch : pitches)
        if (pitch && pitch->flipped)
            return true;
    return false;
}

// An active tremolo of the note's own decides alone: one of a single-note type gives false, even
// if partnerTremolo is set. Where that tremolo names this note, a matching next note must exist as
// well. Without an active one, the answer depends on the tremolo received from a partner.
bool MVBaseNote::HasValidTwoNoteTremolo() const
{
    const MVNoteMarks& marks = Marks();
    const MVTremolo* tremolo = marks.tremolo;
    if (tremolo && tremolo->type != 0) {
        if (tremolo->type < kMVNoteFirstTwoNoteTremolo)
            return false;
        if (tremolo->note != this)
            return true;
        const MVBaseNote* partner = MVTremolo::FindTwoNoteTremoloTarget(*this);
        if (!partner)
            return false;
        const MVTremolo* own = partner->Marks().tremolo;
        // The partner must not start an active tremolo itself; one with type 0 or one that names a
        // different note doesn't stand in the way.
        return !(own && own->type != 0 && own->note == partner);
    }
    return marks.partnerTremolo && marks.partnerTremolo->type >= kMVNoteFirstTwoNoteTremolo;
}

// Single-note types 1 to 4 are their own stroke count, and two-note types count from
// kFirstTwoNoteType: that value gives 1, the value two above it gives 3. Type 5 has one stroke,
// and anything else has 0.
uint32_t MVTremolo::GetStrokeNumber(int32_t type)
{
    if (type >= 1 && type <= 4)
        return static_cast<uint32_t>(type);
    if (type >= kFirstTwoNoteType && type <= kFirstTwoNoteType + 3)
        return static_cast<uint32_t>(type - kFirstTwoNoteType + 1);
    return type == 5 ? 1 : 0;
}

MVBaseNote* MVTremolo::FindTwoNoteTremoloTarget(MVBaseNote& note)
{
    return const_cast<MVBaseNote*>(FindTwoNoteTremoloTarget(static_cast<const MVBaseNote&>(note)));
}

// Looks no further than the very next note, which must match in both type and dots: a dotted
// eighth followed by a plain eighth finds no partner, even if another dotted eighth comes after
// it.
const MVBaseNote* MVTremolo::FindTwoNoteTremoloTarget(const MVBaseNote& note)
{
    if (note.IsRest())
        return nullptr;
    const MVBaseNote* next = MVGetNextNoteInCurrentBarVoice(note);
    if (next && next->noteType == note.noteType && next->dots == note.dots)
        return next;
    return nullptr;
}

// A bound mark moves with its note without being updated. The stored x counts only once the
// binding holds no note.
float MVCellMark::GetBarPosition() const
{
    return binding.note ? binding.note->GetBarPosition() : binding.x;
}

MVNote::~MVNote()
{
    lyrics.Clear();
}

MVCell* MVNote::GetCell()
{
    return voice ? voice->cell : nullptr;
}

const MVCell* MVNote::GetCell() const
{
    return voice ? voice->cell : nullptr;
}

// The next pointer of lyric is overwritten, so it must not be the head of a chain that is still
// needed.
void MVNote::InsertAfter(MVLyric* lyric, MVLyric* after)
{
    if (!lyric || !after)
        return;
    lyric->next = after->next;
    after->next = lyric;
}

MVGraceNote::~MVGraceNote()
{
    host = nullptr;
}

// The gaps add up along the chain, each grace note measuring from its host. For a note at 100, the
// first stands at 100 minus kMVGraceNoteGap and the second a further kMVGraceNoteChainGap to the
// left. The result can be negative close to the start of the bar.
float MVGraceNote::GetBarPosition() const
{
    if (!host)
        return 0;
    const float gap = host->GetNoteClassType() == MVNoteClassNote ? kMVGraceNoteGap : kMVGraceNoteChainGap;
    return host->GetBarPosition() - gap;
}

// Climbs from host to host until the main note answers from its voice. A detached grace note that
// keeps its host therefore still reports that host's cell; without a host the result is null.
MVCell* MVGraceNote::GetCell()
{
    return host ? host->GetCell() : nullptr;
}

const MVCell* MVGraceNote::GetCell() const
{
    // In a const method host is still a pointer to a non-const note, so the cast is what selects
    // the const overload.
    return host ? static_cast<const MVBaseNote*>(host)->GetCell() : nullptr;
}

MVVoice* MVGraceNote::GetVoice()
{
    return host ? host->GetVoice() : nullptr;
}

const MVVoice* MVGraceNote::GetVoice() const
{
    return host ? static_cast<const MVBaseNote*>(host)->GetVoice() : nullptr;
}

// Comparing the voice first saves walking the list for a note that belongs elsewhere. The index
// counts from 0, and -1 means the note isn't here.
int32_t MVVoice::GetNoteIndex(const MVNote& note) const
{
    if (note.voice != this)
        return -1;
    int32_t i = 0;
    for (const MVNote* n = notes.GetHead(); n; n = static_cast<const MVNote*>(n->next), ++i)
        if (n == &note)
            return i;
    return -1;
}

// Sorts by copying the pointers into an array, sorting that, then emptying and rebuilding the
// list. Notes at equal positions keep their relative order on both paths.
void MVVoice::SortNotes()
{
    const uint64_t n = notes.GetCount();
    if (n < 2)
        return;
    MVNote** items = new (std::nothrow) MVNote*[n];
    if (!items) {
        // The library's own adjacent-swap sort is stable too, only slower.
        notes.Sort([](const MVNote* a, const MVNote* b) { return a->position < b->position; });
        return;
    }
    uint64_t i = 0;
    for (MVNote* e = notes.GetHead(); e; e = static_cast<MVNote*>(e->next))
        items[i++] = e;
    MVArrayStableSort(items, n, [](const MVNote* a, const MVNote* b) { return a->position < b->position; });
    // Unlinking the head each time is constant work.
    while (MVNote* head = notes.GetHead()) {
        LListIterator<MVNote> it(head);
        notes.Detach(it);
    }
    // Filling runs from the last item back because each one is put at the head: for 10, 20, 30 the
    // note at 30 goes in first and the one at 10 ends up in front.
    for (uint64_t k = n; k-- > 0;)
        notes.AddHead(items[k]);
    delete[] items;
}

// --- Queries ------------------------------------------------------------------

void MVGetGraceNotes(const MVBaseNote* note, LSizedArray<const MVGraceNote*>& out)
{
    uint64_t count = 0;
    for (const MVGraceNote* g = note ? note->graceNotes : nullptr; g; g = g->graceNotes)
        ++count;
    // Having no grace notes and having no room for them end the same way, so a caller can't tell
    // the two apart.
    if (count == 0 || !out.SetArrayCapacity(count)) {
        out.SetArrayCapacity(0);
        return;
    }
    // The chain starts with the grace note nearest the main note, which stands furthest right.
    // Filling from the back gives left to right order: a chain of a, b comes out as b, a.
    uint64_t i = count;
    for (const MVGraceNote* g = note->graceNotes; g; g = g->graceNotes)
        out[--i] = g;
    out.SetSize(count);
}

MVBaseNote* MVGetNextNoteInCurrentBarVoice(MVBaseNote& note)
{
    return const_cast<MVBaseNote*>(MVGetNextNoteInCurrentBarVoice(static_cast<const MVBaseNote&>(note)));
}

// A grace note's successor is its host, as the chain runs leftwards, but only while that host is a
// grace note too. The one directly before the main note therefore has no successor. An ordinary
// note needs a voice for its next pointer to count.
const MVBaseNote* MVGetNextNoteInCurrentBarVoice(const MVBaseNote& note)
{
    if (note.GetNoteClassType() == MVNoteClassGraceNote) {
        const MVBaseNote* host = static_cast<const MVGraceNote&>(note).host;
        return host && host->GetNoteClassType() == MVNoteClassGraceNote ? host : nullptr;
    }
    return note.GetVoice() ? note.next : nullptr;
}

// Bar index comes before position, so a note at 90 in bar 2 precedes one at 5 in bar 3. Notes at
// the same place, or without a bar, compare false both ways.
bool MVNoteLessThan(const MVNote& a, const MVNote& b)
{
    if (&a == &b)
        return false;
    const MVCell* ca = a.GetCell();
    const MVCell* cb = b.GetCell();
    if (!ca || !cb || !ca->bar || !cb->bar)
        return false;
    const uint32_t ia = ca->bar->index;
    const uint32_t ib = cb->bar->index;
    return ia < ib || (ia == ib && b.position > a.position);
}

// Bar positions start after the bar's leading signs, so their widths are added back. With clef 20,
// key 10, time 0 and repeat margin 5, a note at 30 gives 65. A note outside any bar gives 0.
float MVComputeNoteRelativeXInCell(const MVBaseNote& note)
{
    const MVCell* cell = note.GetVoice() ? note.GetCell() : nullptr;
    const MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar)
        return 0;
    return note.GetBarPosition() + bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;
}

// --- Creation and destruction ------------------------------------------------

MVNote* MVScore::CreateNote()
{
    return new (std::nothrow) MVNote;
}

MVNote* MVScore::CreateRest()
{
    return CreateRest(kMVRestStep);
}

// A rest is an ordinary note whose one pitch carries the given step.
MVNote* MVScore::CreateRest(uint32_t step)
{
    MVNote* note = CreateNote();
    if (!note)
        return nullptr;
    MVPitch* pitch = CreatePitch(step, MVAccidentalNone, 0);
    // Until Add succeeds the note doesn't own the pitch, so on failure both are deleted
    // separately; pitch may be null here.
    if (!pitch || !note->pitches.Add(pitch)) {
        delete pitch;
        delete note;
        return nullptr;
    }
    pitch->note = note;
    pitch->staffPosition = 4;
    return note;
}

MVGraceNote* MVScore::CreateGraceNote(MVGraceNoteType type)
{
    return new (std::nothrow) MVGraceNote(type);
}

// A note still in a voice, or a grace note still linked to its host, is left untouched, because
// deleting it would leave the list pointing at freed memory.
void MVScore::DestroyNote(MVBaseNote* note)
{
    if (!note)
        return;
    if (note->GetNoteClassType() == MVNoteClassNote) {
        if (static_cast<MVNote*>(note)->voice)
            return;
    } else if (MVNoteGraceInChain(*static_cast<MVGraceNote*>(note))) {
        return;
    }
    // Slurs and marks let go of the note now, even if its deletion is deferred, so nothing in them
    // refers to a note that is only waiting in deferredNotes.
    DetachSlursOnNoteDestroy(note);
    UnbindRangeMarksFromNote(note);
    UnbindCellMarksFromNote(note);
    if (bDeferDestruction) {
        // Without room to keep it, the note stays alive rather than leave
        // playback with a freed pointer.
        deferredNotes.Add(note);
        return;
    }
    delete note;
}

// --- Voice membership -----------------------------------------------------------

void MVScore::WidenLastBarOfSystem(MVBar* bar)
{
    // A bar outside any system is sized by the next layout.
    if (!bar || !bar->system || bar->index >= barCount || bars[bar->index] != bar)
        return;
    // The first test also keeps the second from reading past the array: with 8 bars, bar 7 is last
    // without a look at bar 8.
    const bool last = bar->index + 1 == barCount || bars[bar->index + 1]->system != bar->system;
    if (last)
        SetBarBodyWidth(bar, bar->bodyWidth);
}

// Links the note but leaves its tuplet alone. MoveNote relies on this to keep the tuplet a note
// brings along, whereas AttachNote may assign one.
void MVScore::_AttachNote(MVNote* note, MVVoice* voice)
{
    MVNote* previous = nullptr;
    LinkNoteIntoVoice(note, voice, previous);
}

bool MVScore::LinkNoteIntoVoice(MVNote* note, MVVoice* voice, MVNote*& previous)
{
    previous = nullptr;
    // A note in a voice already would be linked twice.
    if (!note || !voice || !voice->cell || note->voice)
        return false;
    // Cleaned before the search below, which needs a position that can be compared.
    note->position = MVNoteSanePosition(note->position);
    // Has to be read before the note is linked, as the count of voices in use further down is
    // taken afterwards.
    const bool wasEmpty = voice->notes.IsEmpty();
    // Notes at an equal position are passed over too, so the new one goes behind them: a new 20 in
    // 10, 20, 20, 30 lands just before 30.
    for (MVNote* n = voice->notes.GetHead(); n && !(n->position > note->position); n = static_cast<MVNote*>(n->next))
        previous = n;
    if (previous) {
        note->next = previous->next;
        previous->next = note;
    } else {
        voice->notes.AddHead(note);
    }
    if (wasEmpty && MVNoteVoicesWithNotes(*voice->cell) == 2)
        // The other voice is laid out differently beside a second one.
        voice->cell->MarkVoicesChanged();
    else
        voice->MarkChanged();
    note->voice = voice;
    if (voice->cell->bar && voice->cell->bar->system)
        WidenLastBarOfSystem(voice->cell->bar);
    RestoreConnections(note);
    bLayoutDirty = true;
    return true;
}

// The tuplet is looked up only after linking, because AdoptTuplet reads the note's voice and its
// next neighbour. The note before it comes back from the linking walk, which saves a second one.
void MVScore::AttachNote(MVNote* note, MVVoice* voice)
{
    MVNote* previous = nullptr;
    if (!LinkNoteIntoVoice(note, voice, previous))
        return;
    AdoptTuplet(note, previous);
    MarkTupletBars(note);
}

namespace {

// The first tuplet of the chain whose given end is not the note.
MVTuplet* MVNoteOpenTuplet(const MVNote& note, bool atFirst)
{
    // Searches from the innermost tuplet outwards. If the note ends a triplet nested in a larger
    // group that goes on, the triplet is skipped and the larger group returned. Looking back from
    // a following note, atFirst skips the tuplets that only begin there.
    MVTuplet* found = nullptr;
    uint32_t guard = 0;
    for (MVTuplet* t = note.tuplet; t && guard < 1024; t = t->parent == t ? nullptr : t->parent, ++guard)
        if ((atFirst ? t->first : t->last) != &note) {
            found = t;
            break;
        }
    return found;
}

} // namespace

// A note that already has a tuplet keeps it. Otherwise the neighbour in the voice decides, the
// earlier one first; the search through other bars is only for a note that is alone in its voice.
void MVScore::AdoptTuplet(MVNote* note, MVNote* previous)
{
    if (note->tuplet)
        return;
    MVVoice* voice = note->voice;
    if (previous) {
        note->tuplet = MVNoteOpenTuplet(*previous, false);
        return;
    }
    if (note->next) {
        note->tuplet = MVNoteOpenTuplet(*static_cast<MVNote*>(note->next), true);
        return;
    }
    // The voice held nothing before: the next note lies in a later bar.
    // A tuplet can only reach over this note from an earlier one, so the
    // search runs both ways a bar at a time and stops as soon as the
    // previous note shows that no tuplet is open: filling a score bar by
    // bar stays linear.
    const MVCell* cell = voice->cell;
    const MVBar* bar = cell->bar;
    const uint32_t stave = MVNoteCellStaveIndex(*cell);
    if (!bar || bar->index >= barCount || stave == kMVIndexNone)
        return;
    const uint32_t number = voice->index;
    const uint32_t here = bar->index;
    bool backwardDone = false;
    bool forwardDone = false;
    for (uint32_t d = 1; !forwardDone; ++d) {
        if (!backwardDone) {
            // Tested before here - d is computed, which is unsigned and would wrap round. From bar
            // 2 the search looks at bars 1 and 0, and at d = 3 it returns.
            if (d > here) {
                // No earlier note: nothing can be open.
                return;
            }
            const MVCell* c = GetCell(here - d, stave);
            if (!c) {
                backwardDone = true;
            } else if (!c->voices[number].notes.IsEmpty()) {
                MVNote* previous = MVNoteLastOf(const_cast<MVVoice&>(c->voices[number]));
                if (!MVNoteOpenTuplet(*previous, false))
                    return;
                // An open tuplet was found, so only the forward search goes on, to learn which
                // tuplet the next note shares.
                backwardDone = true;
            }
        }
        const uint32_t b = here + d;
        if (b >= barCount)
            return;
        const MVCell* c = GetCell(b, stave);
        if (!c)
            return;
        if (MVNote* next = c->voices[number].notes.GetHead()) {
            note->tuplet = MVNoteOpenTuplet(*next, true);
            forwardDone = true;
        }
    }
}

// Works from the outermost tuplet, so every nested one is covered. Marks the same voice number on
// the note's stave in each bar between the two ends: a tuplet from bar 3 to bar 5 marks three
// voices.
void MVScore::MarkTupletBars(const MVNote* note)
{
    const MVTuplet* top = MVNoteTopTuplet(note ? note->tuplet : nullptr);
    const MVCell* cell = note ? note->GetCell() : nullptr;
    if (!top || !cell || !top->first || !top->last || !note->voice)
        return;
    const MVCell* firstCell = top->first->GetCell();
    const MVCell* lastCell = top->last->GetCell();
    if (!firstCell || !lastCell || !firstCell->bar || !lastCell->bar)
        return;
    const uint32_t stave = MVNoteCellStaveIndex(*cell);
    const uint32_t number = note->voice->index;
    for (uint32_t b = firstCell->bar->index; b <= lastCell->bar->index && b < barCount; ++b)
        if (MVCell* c = GetCell(b, stave))
            c->voices[number].MarkChanged();
}

// The note keeps its tuplet and grace notes, so it can be attached again elsewhere. If its voice
// is now empty and exactly one other voice in the cell has notes, all voices are marked, the
// counterpart of what LinkNoteIntoVoice does when a second voice fills.
void MVScore::_DetachNote(MVNote* note)
{
    if (!note)
        return;
    note->DetachFromScene();
    MVVoice* voice = note->voice;
    if (voice) {
        LListIterator<MVNote> it(note);
        if (voice->notes.Detach(it)) {
            if (!voice->notes.IsEmpty() || !voice->cell)
                voice->MarkChanged();
            else if (MVNoteVoicesWithNotes(*voice->cell) == 1)
                voice->cell->MarkVoicesChanged();
            else
                voice->MarkChanged();
        }
    }
    note->voice = nullptr;
    note->next = nullptr;
    bLayoutDirty = true;
    BreakConnections(note);
}

void MVScore::MoveNote(MVNote* note, MVVoice* target, float dx)
{
    if (!note || !target || !note->voice || !target->cell)
        return;
    MVVoice* source = note->voice;
    MVTuplet* own = note->tuplet;
    // A voice lists the tuplets that begin in it, so those starting at this note move to the
    // target's list. Comparing outermost tuplets takes along every nested one that starts here as
    // well.
    if (own && own->first == note && source != target) {
        const MVTuplet* top = MVNoteTopTuplet(own);
        LListIterator<MVTuplet> it(source->tuplets.GetHead());
        while (it.IsValid()) {
            MVTuplet* t = it.Get();
            if (MVNoteTopTuplet(t) == top && t->first == note) {
                source->tuplets.Detach(it);
                target->tuplets.AddHead(t);
            } else {
                it.Next();
            }
        }
        source->MarkChanged();
    }
    // A voice also lists as foreign the tuplets that end in it but begin in another. The walk goes
    // outwards while each tuplet still ends at this note, and a tuplet whose first note is already
    // in the target is not listed there.
    if (own && own->last == note && source != target) {
        uint32_t guard = 0;
        for (MVTuplet* t = own; t && t->last == note && guard < 1024; t = t->parent == t ? nullptr : t->parent, ++guard) {
            MVVectorRemove(source->foreignTuplets, t);
            if (!t->first || t->first->voice != target) {
                bool listed = false;
                for (MVTuplet* f : target->foreignTuplets)
                    listed = listed || f == t;
                if (!listed)
                    target->foreignTuplets.Add(t);
            }
        }
        source->MarkChanged();
    }
    MVCell* from = source->cell;
    // Detaching comes first: with no voice set, SetNotePosition changes the number without sorting
    // or marking any voice, and attaching then finds the right place for the new position.
    _DetachNote(note);
    SetNotePosition(note, note->position + dx);
    _AttachNote(note, target);
    // Hairpins, octave marks and pedal lines bound to the note follow it;
    // a mark that moves leaves from's list, so the walk stays in place.
    if (from && from != target->cell && from->HasRangeMarks()) {
        MVCellRangeMarks& marks = *from->EditMarks();
        auto follow = [&](auto& list) {
            for (uint64_t i = 0; i < list.GetCount();)
                if (!MoveRangeMark(target->cell, list[i], note))
                    ++i;
        };
        follow(marks.hairpins);
        follow(marks.octaveMarks);
        follow(marks.pedalLines);
    }
    // Cell marks and tempo changes bound to the note follow it too, or
    // they would stay in a cell that no longer holds their note.
    if (from && from != target->cell)
        MoveNoteBoundMarks(note, *from, *target->cell, dx);
    bLayoutDirty = true;
}

// The bound marks are gathered into a vector before any is moved, since moving one takes it off
// the list being walked. Marks bound to other notes, or to none, stay where they are.
void MVScore::MoveNoteBoundMarks(const MVNote* note, MVCell& from, MVCell& to, float dx)
{
    auto bound = [note](auto& list, auto& out) {
        for (auto* m = list.GetHead(); m; m = static_cast<decltype(m)>(m->next))
            if (m->binding.note == note)
                out.Add(m);
    };
    LVector<MVDynamics*> dynamics;
    bound(from.dynamics, dynamics);
    for (MVDynamics* d : dynamics)
        MoveDynamics(d, &to, dx);
    LVector<MVCellText*> texts;
    bound(from.cellTexts, texts);
    for (MVCellText* t : texts) {
        DetachCellText(t);
        t->binding.x += dx;
        AttachCellText(t, &to);
    }
    LVector<MVChord*> chords;
    bound(from.chords, chords);
    for (MVChord* c : chords)
        MoveChord(c, &to, dx);
    // Tempo changes are listed by bar rather than by cell, so a move to another stave in the same
    // bar leaves them in place.
    if (from.bar && to.bar && from.bar != to.bar) {
        LVector<MVDynamicTempo*> tempos;
        bound(from.bar->dynamicTempos, tempos);
        for (MVDynamicTempo* t : tempos) {
            DetachDynamicTempo(t);
            t->binding.x += dx;
            AttachDynamicTempo(t, &to);
        }
    }
}

// A note outside any voice just gets its new number. In a voice, the order of the list is restored
// only if bSortVoiceOnMove is set; without it the notes keep their old order whatever their
// positions.
void MVScore::SetNotePosition(MVNote* note, float position)
{
    if (!note)
        return;
    note->position = MVNoteSanePosition(position);
    if (MVVoice* voice = note->voice) {
        if (bSortVoiceOnMove)
            voice->SortNotes();
        voice->MarkChanged();
        MarkTupletBars(note);
        MVBar* bar = voice->cell ? voice->cell->bar : nullptr;
        if (bar && bar->extraWidth > 0)
            WidenLastBarOfSystem(bar);
    }
    bLayoutDirty = true;
}

void MVScore::SetNotePosition(LArray<MVNote*>& notes, LArray<float>& positions, uint32_t count)
{
    if (!notes.Get() || !positions.Get())
        return;
    // All positions are stored before any voice is sorted, so each sort sees the final values.
    // Lowering bChanged here lets the next loop use it to tell which voices it has handled.
    for (uint32_t i = 0; i < count; ++i) {
        MVNote* note = notes[i];
        if (!note)
            continue;
        note->position = MVNoteSanePosition(positions[i]);
        if (note->voice)
            note->voice->bChanged = false;
    }
    // Each bar is widened once, not once per voice: sizing a bar looks at
    // all of its cells.
    LVector<MVBar*> widened;
    LVector<uint8_t> marks;
    marks.SetSize(barCount);
    // A failed allocation shows as a wrong count, and the marks are then not touched at all.
    const bool haveMarks = marks.GetCount() == barCount;
    for (uint64_t k = 0; haveMarks && k < barCount; ++k)
        marks[k] = 0;
    for (uint32_t i = 0; i < count; ++i) {
        MVNote* note = notes[i];
        MVVoice* voice = note ? note->voice : nullptr;
        // MarkChanged raises the flag again, so a voice with ten moved notes is marked and sorted
        // once, at the first of them.
        if (!voice || voice->bChanged)
            continue;
        voice->MarkChanged();
        if (bSortVoiceOnMove)
            voice->SortNotes();
        MVBar* bar = voice->cell ? voice->cell->bar : nullptr;
        if (!bar)
            continue;
        // Without room for the marks every voice widens its bar again.
        if (!haveMarks || bar->index >= barCount || bars[bar->index] != bar) {
            WidenLastBarOfSystem(bar);
        } else if (!marks[bar->index]) {
            marks[bar->index] = 1;
            if (!widened.Add(bar))
                WidenLastBarOfSystem(bar);
        }
    }
    for (uint64_t k = 0; k < widened.GetCount(); ++k)
        WidenLastBarOfSystem(widened[k]);
    bLayoutDirty = true;
}

// --- Grace notes ------------------------------------------------------------------

MVBaseNote* MVScore::AttachGraceNote(MVGraceNote* grace, MVNote* note)
{
    if (!grace || !note || MVNoteGraceInChain(*grace) || static_cast<MVBaseNote*>(grace) == note)
        return nullptr;
    // The new grace note joins at the far end of the chain, furthest left of the main note. The
    // one it was hung on is returned, which is the main note itself if the chain was empty.
    MVBaseNote* last = note;
    while (last->graceNotes)
        last = last->graceNotes;
    last->graceNotes = grace;
    grace->host = last;
    RestoreConnections(grace);
    if (note->voice)
        note->voice->MarkChanged();
    bLayoutDirty = true;
    return last;
}

void MVScore::AttachGraceNote(MVGraceNote* grace, MVBaseNote* after)
{
    // A grace note with a chain of its own would lose it here.
    if (!grace || !after || after == grace || MVNoteGraceInChain(*grace) || grace->graceNotes)
        return;
    // Slips the grace note in between after and the grace note that followed it, and both
    // neighbours' links have to change. Putting x after n in n, a, b gives n, x, a, b, with x as
    // the new host of a.
    grace->graceNotes = after->graceNotes;
    if (grace->graceNotes)
        grace->graceNotes->host = grace;
    after->graceNotes = grace;
    grace->host = after;
    RestoreConnections(grace);
}

// Takes out this one grace note and closes the gap: removing b from a, b, c makes a the host of c.
// Its own graceNotes pointer has to be cleared, or deleting it later would delete the rest of the
// chain too.
void MVScore::DetachGraceNote(MVGraceNote* grace)
{
    if (!grace || !MVNoteGraceInChain(*grace))
        return;
    grace->DetachFromScene();
    MVGraceNote* left = grace->graceNotes;
    MVBaseNote* host = grace->host;
    if (left)
        left->host = host;
    host->graceNotes = left;
    grace->graceNotes = nullptr;
    BreakConnections(grace);
    MVNoteMarkVoiceChanged(host);
    bLayoutDirty = true;
}

// Copies only settings such as type, dots, stem and articulations. The new grace note has no
// pitches until RelinkGraceNote hands them over.
MVGraceNote* MVScore::CreateGraceNoteFromNote(const MVNote* note, MVGraceNoteType type)
{
    if (!note)
        return nullptr;
    MVGraceNote* grace = CreateGraceNote(type);
    if (grace)
        MVNoteCopySettings(*grace, *note);
    return grace;
}

MVNote* MVScore::CreateNoteFromGraceNote(const MVGraceNote* grace)
{
    if (!grace)
        return nullptr;
    MVNote* note = CreateNote();
    if (!note)
        return nullptr;
    MVNoteCopySettings(*note, *grace);
    // The position comes from the host's, so it must be taken while the grace note still has one;
    // a place left of the bar's start becomes 0.
    note->position = MVNoteSanePosition(grace->GetBarPosition());
    return note;
}

void MVScore::RelinkGraceNote(MVGraceNote* to, MVNote* from)
{
    // A chain already on the receiver would be overwritten and lost.
    if (!to || !from || static_cast<MVBaseNote*>(to) == from || to->graceNotes)
        return;
    MVNoteTakePitches(*to, *from);
    bLayoutDirty = true;
}

// Hands over pitches, slurs and the rest of the grace chain, but does not destroy from, which
// stays with the caller. A receiver with grace notes of its own is refused, because its chain
// would be lost.
void MVScore::RelinkNote(MVNote* to, MVGraceNote* from)
{
    if (!to || !from || static_cast<MVBaseNote*>(from) == to || to->graceNotes)
        return;
    MVNoteTakePitches(*to, *from);
    bLayoutDirty = true;
}

// --- Score queries ------------------------------------------------------------------

MVBaseNote* MVScore::FindOtherVoiceNote(LVector<MVNote*>& out, MVCell& cell, uint32_t voiceIndex, float x,
                                        float maxDistance)
{
    if (voiceIndex >= MVCell::kVoiceCount)
        return nullptr;
    MVNote* nearest = nullptr;
    float best = 0;
    for (MVNote* n = cell.voices[voiceIndex].notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
        const float d = std::fabs(n->position - x);
        // Written as a negated test so that a distance that isn't a number is left out too. With x
        // = 50 and a limit of 10, notes at 45 and 55 are collected while one at exactly 40 is not.
        if (!(d < maxDistance))
            continue;
        out.Add(n);
        // On a tie the earlier note in the list wins, so of 45 and 55 around 50 the one at 45 is
        // returned.
        if (!nearest || d < best) {
            nearest = n;
            best = d;
        }
    }
    return nearest;
}

// Stops as soon as limit is reached, so asking whether there are at least two notes doesn't walk a
// whole score. A limit of 0 acts like 1. Rests count, as they are notes in a voice, but grace
// notes do not.
uint32_t MVScore::CountNotes(uint32_t limit) const
{
    const uint32_t stop = limit > 1 ? limit : 1;
    uint32_t count = 0;
    for (uint32_t b = 0; b < barCount; ++b) {
        const MVBar* bar = bars[b];
        for (uint32_t s = 0; s < staveCount && s < bar->cellCount; ++s) {
            const MVCell* cell = bar->cells[s];
            if (!cell)
                continue;
            for (const MVVoice& voice : cell->voices)
                for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    if (++count >= stop)
                        return count;
        }
    }
    return count;
}

// Also true for a score without notes, unlike IsFirstBeamableNoteAdded, which needs exactly one.
bool MVScore::IsFirstNoteAdded() const
{
    return CountNotes(2) <= 1;
}

bool MVScore::IsFirstBeamableNoteAdded() const
{
    // Counting ends at the second note of a beamable type, which already settles the answer. The
    // range test relies on the note types from eighth to sixty-fourth being numbered in a row.
    uint32_t beamable = 0;
    for (uint32_t b = 0; b < barCount; ++b) {
        const MVBar* bar = bars[b];
        for (uint32_t s = 0; s < staveCount && s < bar->cellCount; ++s) {
            const MVCell* cell = bar->cells[s];
            if (!cell)
                continue;
            for (const MVVoice& voice : cell->voices)
                for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    if (n->noteType >= MVNoteTypeEighth && n->noteType <= MVNoteTypeSixtyFourth && ++beamable > 1)
                        return false;
        }
    }
    return beamable == 1;
}
