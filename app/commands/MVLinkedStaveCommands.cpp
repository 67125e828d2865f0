/*
 * Inserts a stave directly below a source stave in the same part and fills it with copies of the
 * source's notes, tuplets, connections and range marks. The copying runs in passes: notes come
 * first and are recorded as source and copy pairs, the pairs are sorted by address, and then every
 * connection or range mark finds its copied ends through GetPair. The copying happens once; Undo
 * moves the stave, its cells and the marks made for it into the command, and a later Execute puts
 * the same objects back. While the command holds them, its destructor frees them.
 */
#include "app/commands/MVLinkedStaveCommands.h"

#include <cstdlib>
#include <initializer_list>
#include <new>

#include "app/model/MVArrayUtil.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"

namespace {

constexpr uint8_t kMVInsertLinkedTabInstrument = 24;

// Orders pairs by the address of the source note, the same order GetPair searches by. It compares
// instead of subtracting because a pointer difference may not fit in an int.
int MVInsertLinkedComparePairs(const void* a, const void* b)
{
    const MVBaseNote* x = static_cast<const MVPairListable<MVBaseNote*, MVBaseNote*>*>(a)->first;
    const MVBaseNote* y = static_cast<const MVPairListable<MVBaseNote*, MVBaseNote*>*>(b)->first;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The pitch of the given step in note; null when it has none.
MVPitch* MVInsertLinkedPitchOfStep(MVBaseNote* note, uint32_t step)
{
    if (!note)
        return nullptr;
    for (MVPitch* p : note->pitches)
        if (p && p->step == step)
            return p;
    return nullptr;
}

// Takes the made marks out of a score list without deleting them; the command's own list keeps the
// pointers for redo or for freeing.
template <class T>
void MVInsertLinkedTake(LVector<T*>& from, const LVector<T*>& made)
{
    for (T* item : made)
        MVVectorRemove(from, item);
}

// The reverse of MVInsertLinkedTake. A mark already in the list is not added again, so none is
// listed twice.
template <class T>
void MVInsertLinkedGive(LVector<T*>& to, const LVector<T*>& made)
{
    for (T* item : made) {
        bool present = false;
        for (T* other : to)
            present = present || other == item;
        // Out of memory the mark stays the command's, and is freed with it.
        if (!present)
            to.Add(item);
    }
}

template <class T>
void MVInsertLinkedDeleteAll(LVector<T*>& made)
{
    for (T* item : made)
        delete item;
    made.SetCount(0);
}

} // namespace

// Only tablature is kept as asked; each other type, numbered included, becomes a standard stave.
MVInsertLinkedStaveCommand::MVInsertLinkedStaveCommand(MVScore* score, MVStave* source, MVStaffType type)
    : m_score(score), m_source(source), m_type(type == MVStaffTypeTablature ? type : MVStaffTypeStandard)
{
}

// Frees something only while the stave is out of the score; with the stave in place the score owns
// it, and the made lists are mere references.
MVInsertLinkedStaveCommand::~MVInsertLinkedStaveCommand()
{
    if (!m_held)
        return;
    // The cells go first: their notes and pitches let go of the
    // connections, which the command then frees.
    MVScore::DestroyDetachedCells(m_cells, m_cellCount);
    delete[] m_cells;
    delete[] m_spacings;
    DeleteMade();
    if (m_score)
        m_score->DestroyStave(m_stave);
    else
        delete m_stave;
}

// Has two paths: the first run creates, attaches and fills a new stave, while a redo attaches the
// held one with its old cells and copies nothing.
void MVInsertLinkedStaveCommand::Execute()
{
    // The source must still be in a part of this score, since the new stave's place is worked out
    // from its own.
    if (!m_score || !m_source || !m_source->part || m_score->GetPartIndex(m_source->part) == kMVIndexNone)
        return;
    MVPart* part = m_source->part;
    const uint32_t place = part->FindStave(m_source);
    if (place == kMVIndexNone)
        return;
    if (!m_stave) {
        MVStave* stave = MVScore::CreateStave(m_type, 0);
        if (!stave)
            return;
        if (m_type == MVStaffTypeTablature)
            stave->instrument = kMVInsertLinkedTabInstrument;
        // The source first, then the staves it is linked with.
        stave->linkedStaves.Add(m_source);
        for (MVStave* other : m_source->linkedStaves)
            if (other && other != stave)
                stave->linkedStaves.Add(other);
        // Null cells and spacings are passed here because the stave has none yet; the redo path
        // passes the saved ones. On failure m_stave stays null, so a later Execute starts over.
        if (!m_score->AttachStave(stave, part, place + 1, nullptr, nullptr)) {
            m_score->DestroyStave(stave);
            return;
        }
        m_stave = stave;
        // The other staves are told of the new one only after it is attached, so a failed attach
        // leaves no link to a destroyed stave.
        for (MVStave* other : m_stave->linkedStaves)
            other->AddLinkedStave(*m_stave);
        // The new stave's index is read only now, after AttachStave has given it a place in the
        // score.
        CopyStave(m_stave->index, m_source->index);
        return;
    }
    // The saved array holds one cell for each bar, so it fits only a score with the same number of
    // bars. Otherwise the stave stays held.
    if (!m_held || m_cellCount != m_score->barCount)
        return;
    // Spacings are saved by system, and the number of systems may have changed since the undo. The
    // stave then goes back without them.
    float* spacings = m_spacings && m_spacingCount == m_score->systemCount ? m_spacings : nullptr;
    if (!m_score->AttachStave(m_stave, part, place + 1, m_cells, spacings))
        return;
    // Frees the arrays only; the cells they pointed to are in the score again.
    delete[] m_cells;
    delete[] m_spacings;
    m_cells = nullptr;
    m_spacings = nullptr;
    m_cellCount = 0;
    m_held = false;
    // The marks return to the score's lists before the connections of the stave's notes are
    // restored.
    RestoreMade();
    m_score->RestoreConnections(m_stave);
    for (MVStave* other : m_stave->linkedStaves)
        other->AddLinkedStave(*m_stave);
}

// Moves the stave out of the score with its contents intact. Nothing is changed until both arrays
// exist and DetachStave has succeeded.
void MVInsertLinkedStaveCommand::Undo()
{
    if (!m_score || !m_stave || m_held)
        return;
    const unsigned bars = m_score->barCount;
    const unsigned systems = m_score->systemCount;
    // The trailing parentheses start the entries as null and the spacings as zero, and a count of
    // zero still asks for one element.
    MVCell** cells = new (std::nothrow) MVCell*[bars ? bars : 1]();
    float* spacings = new (std::nothrow) float[systems ? systems : 1]();
    if (!cells || !spacings || !m_score->DetachStave(m_stave, cells, spacings)) {
        delete[] cells;
        delete[] spacings;
        return;
    }
    // Only the other staves forget this one. Its own linkedStaves list stays, and redo uses it to
    // link them again.
    for (MVStave* other : m_stave->linkedStaves)
        other->RemoveLinkedStave(*m_stave);
    m_cells = cells;
    m_spacings = spacings;
    m_cellCount = bars;
    m_spacingCount = systems;
    m_held = true;
    ReleaseMade();
}

// Binary search in m_sorted, so it works only between SortPairs and the end of CopyStave. It
// returns null for a null note and for one that was not copied, which callers take as a reason to
// skip the mark.
MVBaseNote* MVInsertLinkedStaveCommand::GetPair(const MVBaseNote* note) const
{
    if (!note)
        return nullptr;
    uint64_t lo = 0;
    uint64_t hi = m_sorted.GetCount();
    while (lo < hi) {
        // Written this way so that the sum cannot overflow. With three pairs the first look is at
        // 1; a larger address moves lo to 2 and looks there next.
        const uint64_t mid = lo + (hi - lo) / 2;
        const MVBaseNote* key = m_sorted[mid].first;
        if (key == note)
            return m_sorted[mid].second;
        if (key < note)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

bool MVInsertLinkedStaveCommand::RecordPair(MVBaseNote* source, MVBaseNote* copy)
{
    return m_pairs.Add(NotePair(source, copy));
}

void MVInsertLinkedStaveCommand::SortPairs()
{
    // A second list is sorted so that m_pairs keeps the order of the score, in which
    // CopyConnections walks it.
    m_sorted = m_pairs;
    if (m_sorted.GetCount() > 1)
        std::qsort(m_sorted.GetItems(), m_sorted.GetCount(), sizeof(NotePair), &MVInsertLinkedComparePairs);
}

// The order matters: all notes must be copied and the pairs sorted before any connection is made,
// as a slur or range mark may end many bars after it starts.
void MVInsertLinkedStaveCommand::CopyStave(unsigned newIndex, unsigned sourceIndex)
{
    m_pairs.SetCount(0);
    CopyNotes(newIndex, sourceIndex);
    SortPairs();
    CopyConnections(m_source->staffType == MVStaffTypeNumbered);
    for (uint32_t b = 0; b < m_score->barCount; ++b) {
        MVCell* to = m_score->GetCell(b, newIndex);
        MVCell* from = m_score->GetCell(b, sourceIndex);
        if (!to || !from)
            continue;
        const MVCellRangeMarks& marks = from->Marks();
        // Each lambda hands the mark's own type to CreateRangeMark, which lets one template serve
        // all five kinds.
        CopyRangeMarks(marks.pedalLines, from, to, newIndex, m_pedalLines,
                       [this](MVPedalLineType t) { return m_score->CreateRangeMark(t); });
        CopyRangeMarks(marks.hairpins, from, to, newIndex, m_hairpins,
                       [this](MVHairpinType t) { return m_score->CreateRangeMark(t); });
        CopyRangeMarks(marks.octaveMarks, from, to, newIndex, m_octaveMarks,
                       [this](MVOctaveMarkType t) { return m_score->CreateRangeMark(t); });
        CopyRangeMarks(marks.guitarLines, from, to, newIndex, m_guitarLines,
                       [this](MVGuitarLineType t) { return m_score->CreateRangeMark(t); });
        CopyRangeMarks(marks.vibratos, from, to, newIndex, m_vibratos,
                       [this](MVVibratoType t) { return m_score->CreateRangeMark(t); });
    }
    // The lookups are for the copying only.
    m_pairs.SetCount(0);
    // The pairs are plain pointers to notes that later edits may free, so none is kept past the
    // copying.
    m_sorted.SetCount(0);
}

void MVInsertLinkedStaveCommand::CopyNotes(unsigned newIndex, unsigned sourceIndex)
{
    for (uint32_t b = 0; b < m_score->barCount; ++b) {
        MVCell* to = m_score->GetCell(b, newIndex);
        MVCell* from = m_score->GetCell(b, sourceIndex);
        if (!to || !from)
            continue;
        // Key and clef are set before any note of the cell is attached.
        m_score->SetKeySignature(to, from->key, nullptr);
        m_score->SetClef(to, from->clef, false, nullptr);
        for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
            for (MVNote* note = from->voices[v].notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
                MVNote* copy = nullptr;
                if (note->IsRest()) {
                    copy = MVScore::CreateRest();
                    if (copy && !copy->pitches.IsEmpty()) {
                        copy->pitches[0]->staffPosition = note->pitches[0]->staffPosition;
                        copy->pitches[0]->tabPosition = -1;
                    }
                    if (copy)
                        copy->bInvisible = note->bInvisible;
                } else {
                    copy = MVScore::CreateNote();
                    if (copy)
                        CopyPitches(copy, *note);
                }
                // A note that could not be made gets no pair, so connections that start or end at
                // it are skipped later.
                if (!copy)
                    continue;
                copy->noteType = note->noteType;
                copy->dots = note->dots;
                CopyNoteMarks(copy, *note);
                copy->position = note->position;
                // Value, dots, marks and position are filled in before the note joins the voice;
                // its grace notes follow, as they need a host that is in place.
                m_score->AttachNote(copy, &to->voices[v]);
                RecordPair(note, copy);
                CopyGraceNotes(copy, *note);
            }
        }
    }
}

void MVInsertLinkedStaveCommand::CopyPitches(MVBaseNote* copy, const MVBaseNote& source)
{
    for (const MVPitch* from : source.pitches) {
        if (!from)
            continue;
        // Step and accidental come from the source, but the velocity is the default one.
        MVPitch* pitch = MVScore::CreatePitch(from->step, from->accidental, kMVDefaultVelocity);
        if (!pitch)
            continue;
        if (from->IsDisplayAccidental())
            pitch->accidentalOffset = from->accidentalOffset;
        pitch->noteHead = from->noteHead;
        pitch->bParenthesized = from->bParenthesized;
        pitch->bGhostNote = from->bGhostNote;
        if (from->fingering != MVFingerPickingNone)
            pitch->fingering = from->fingering;
        // The pitch joins its note before a tie or bend is set on it.
        m_score->AttachPitch(pitch, copy);
        // The layout finds where the tie ends.
        if (from->Marks().tie)
            if (MVTie* tie = m_score->CreateTie()) {
                // A new pitch has no tie to give back.
                m_score->SetPitchTie(pitch, tie);
                // If the pitch did not take the tie, nothing else refers to it and it is destroyed
                // here.
                if (pitch->Marks().tie != tie)
                    m_score->DestroyTie(tie);
            }
        // Any bend that SetPitchBend hands back belongs to this code and is deleted; deleting null
        // does nothing.
        if (const MVBend* bend = from->Marks().bend)
            if (MVBend* made = MVScore::CreateBend(bend->info))
                delete m_score->SetPitchBend(pitch, made);
    }
}

// Copies the marks that belong to one note alone. Those joining two notes wait for
// CopyConnections, when both ends have copies.
void MVInsertLinkedStaveCommand::CopyNoteMarks(MVBaseNote* copy, const MVBaseNote& source)
{
    for (const MVArticulationMark* a = source.articulations.GetHead(); a; a = a->next)
        m_score->SetNoteAccent(copy, a->type);
    if (source.ornament != MVOrnamentNone) {
        copy->ornament = source.ornament;
        copy->ornamentOffset = source.ornamentOffset;
    }
    const MVNoteMarks& marks = source.Marks();
    // Either slide may be null. SetSlideMark makes the mark on the copy, which is then looked up
    // by its side to receive the offsets.
    for (const MVSlideMark* slide : {marks.slideIn, marks.slideOut}) {
        if (!slide || !m_score->SetSlideMark(copy, slide->type, slide->lineType))
            continue;
        MVSlideMark* made = slide->IsSlideIn() ? copy->Marks().slideIn : copy->Marks().slideOut;
        if (made) {
            made->xOffset = slide->xOffset;
            made->yOffset = slide->yOffset;
        }
    }
    if (!source.IsRest() && marks.arpeggio && marks.arpeggio->type != MVArpeggioNone)
        m_score->SetNoteMark(copy, marks.arpeggio->type);
    // The mark is looked up on the copy only after SetNoteMark has succeeded, and the offsets are
    // written only if it is there.
    if (marks.pauseMark && marks.pauseMark->type != MVPauseMarkNone &&
        m_score->SetNoteMark(copy, marks.pauseMark->type) && copy->Marks().pauseMark) {
        copy->Marks().pauseMark->xOffset = marks.pauseMark->xOffset;
        copy->Marks().pauseMark->yOffset = marks.pauseMark->yOffset;
    }
    // Only a tremolo of the note's own; the kinds between are not ones.
    if (marks.tremolo && marks.tremolo->note == &source) {
        const int32_t kind = marks.tremolo->type;
        if ((kind >= MVTremoloEighth && kind <= MVTremoloBuzzRoll) || kind > 9)
            m_score->SetTremolo(copy, marks.tremolo->type);
    }
}

void MVInsertLinkedStaveCommand::CopyGraceNotes(MVNote* copy, const MVNote& source)
{
    // Nearest the note first, each put at the left end: the chain keeps
    // its order.
    for (MVGraceNote* grace = source.graceNotes; grace; grace = static_cast<MVGraceNote*>(grace->graceNotes)) {
        // A grace note without a pitch is left out, but the walk goes on to those left of it.
        if (grace->pitches.IsEmpty() || !grace->pitches[0])
            continue;
        MVGraceNote* made = MVScore::CreateGraceNote(grace->graceType);
        if (!made)
            continue;
        made->noteType = grace->noteType;
        // Only the first pitch is carried over, without an accidental, so a grace chord becomes a
        // single note.
        if (MVPitch* pitch = MVScore::CreatePitch(grace->pitches[0]->step, MVAccidentalNone, kMVDefaultVelocity))
            m_score->AttachPitch(pitch, made);
        m_score->AttachGraceNote(made, copy);
        m_score->RestoreConnections(static_cast<MVBaseNote*>(made));
        RecordPair(grace, made);
    }
}

// Visits the pairs in score order and copies a connection only from the note or pitch it starts
// at, so one that is also listed at its end is not made twice.
void MVInsertLinkedStaveCommand::CopyConnections(bool numbered)
{
    for (const NotePair& pair : m_pairs) {
        MVBaseNote* source = pair.first;
        MVBaseNote* copy = pair.second;
        const bool grace = source->GetNoteClassType() == MVNoteClassGraceNote ||
                           copy->GetNoteClassType() == MVNoteClassGraceNote;
        // 1. Slurs that end at a note with a copy.
        LVector<MVSlur*> slurs;
        for (MVSlur* slur : source->Marks().slurs)
            if (slur && slur->start == source)
                slurs.Add(slur);
        for (MVSlur* slur : slurs) {
            // Null when the slur ends at a note outside the copied stave, or at one whose copy
            // failed; such a slur is left out.
            MVBaseNote* end = GetPair(slur->end);
            if (!end)
                continue;
            MVSlur* made = new (std::nothrow) MVSlur;
            if (!made)
                continue;
            made->bPhraseMark = slur->bPhraseMark;
            made->bPlacementSet = slur->bPlacementSet;
            if (slur->bPlacementSet)
                made->placement = slur->placement;
            // The score's list must take the slur before it is attached, so on failure it can be
            // deleted with no note pointing to it.
            if (!m_score->slurs.Add(made)) {
                delete made;
                continue;
            }
            m_score->AttachSlur(made, copy, end);
            m_slurs.Add(made);
        }
        // 2. Stem and beam direction.
        if (source->beam && !grace) {
            static_cast<MVNote*>(copy)->beamOrientation =
                numbered ? MVOrientationDown : static_cast<MVNote*>(source)->beamOrientation;
        } else if (!source->beam) {
            copy->fixedStemOrientation = numbered ? MVOrientationDown : source->fixedStemOrientation;
            copy->bStemFixed = source->bStemFixed;
        }
        // 3. Glissandi, 5. shift slides and string articulations: to the
        // pitch of the end's step in the end note's copy.
        for (uint64_t i = 0; i < source->pitches.GetCount(); ++i) {
            const MVPitchMarks& marks = source->pitches[i]->Marks();
            // Pitches are paired by index. The copy may have fewer, as with a grace chord reduced
            // to one pitch, and the rest are then skipped.
            MVPitch* from = i < copy->pitches.GetCount() ? copy->pitches[i] : nullptr;
            if (!from)
                continue;
            // The end is found by its step in the copied end note, not by index. If that copy
            // lacks the step, no glissando is made.
            if (const MVGlissando* g = marks.glissando; g && g->start == source->pitches[i] && g->end)
                if (MVPitch* to = MVInsertLinkedPitchOfStep(GetPair(g->end->note), g->end->step))
                    if (MVGlissando* made = m_score->CreateGlissando(g->type)) {
                        m_score->AttachGlissando(made, from, to);
                        // Recorded so that ReleaseMade can take it out of the score's list on undo
                        // and RestoreMade can put it back.
                        m_glissandi.Add(made);
                    }
            if (const MVShiftSlide* s = marks.shiftSlide; s && s->start == source->pitches[i] && s->end)
                if (MVPitch* to = MVInsertLinkedPitchOfStep(GetPair(s->end->note), s->end->step))
                    if (MVShiftSlide* made = m_score->CreateShiftSlide(s->bShowSymbol)) {
                        m_score->AttachShiftSlide(made, from, to);
                        m_shiftSlides.Add(made);
                    }
            if (const MVStringArticulation* a = marks.stringArticulation;
                a && a->start == source->pitches[i] && a->end)
                if (MVPitch* to = MVInsertLinkedPitchOfStep(GetPair(a->end->note), a->end->step))
                    if (MVStringArticulation* made = m_score->CreateStringArticulation(a->type, a->bShowSymbol)) {
                        made->bPlacementSet = a->bPlacementSet;
                        if (a->bPlacementSet)
                            made->placement = a->placement;
                        m_score->AttachStringArticulation(made, from, to);
                        m_stringArticulations.Add(made);
                    }
        }
        // 4. Tuplets.
        if (!grace)
            CopyTuplets(static_cast<MVNote*>(copy), *static_cast<MVNote*>(source));
    }
}

// Copies the tuplets that begin at source. Each needs a copy of its last note, so one that ends
// outside the copied notes is dropped.
void MVInsertLinkedStaveCommand::CopyTuplets(MVNote* copy, MVNote& source)
{
    LVector<MVTuplet*> starts;
    m_score->GetTupletHierarchy(source, starts, true);
    // Outermost first, so that an inner copy finds its enclosing one.
    for (uint64_t k = starts.GetCount(); k-- > 0;) {
        const MVTuplet* tuplet = starts[k];
        MVBaseNote* lastCopy = tuplet ? GetPair(tuplet->last) : nullptr;
        // The cast to MVNote further down is valid only for a plain note, so any other class is
        // turned away here.
        if (!lastCopy || lastCopy->GetNoteClassType() != MVNoteClassNote)
            continue;
        MVTuplet* made = MVScore::CreateTuplet(tuplet->unitTime);
        if (!made)
            continue;
        made->actual = tuplet->actual;
        made->normal = tuplet->normal;
        made->flags = tuplet->flags;
        // Modes and placement are copied only when their flag says they were set; otherwise the
        // new tuplet keeps its defaults.
        if (tuplet->flags & MVTuplet::kNumberModeSet)
            made->numberMode = tuplet->numberMode;
        if (tuplet->flags & MVTuplet::kBracketModeSet)
            made->bracketMode = tuplet->bracketMode;
        if (tuplet->flags & MVTuplet::kPlacementSet)
            made->placement = tuplet->placement;
        for (int i = 0; i < 4; ++i)
            made->offsets[i] = tuplet->offsets[i];
        MVNote* first = copy;
        MVNote* last = static_cast<MVNote*>(lastCopy);
        MVTuplet* parent = nullptr;
        // ComputeNewTuplet also finds the enclosing tuplet, which is already there because outer
        // ones are attached first. A range of a single note makes no tuplet.
        if (m_score->ComputeNewTuplet(first, last, parent) && first != last) {
            m_score->AttachTuplet(made, first, last, parent);
            // AttachTuplet reports nothing, so a first note on the tuplet is the sign that it was
            // taken. Otherwise control falls through to the delete.
            if (made->first)
                continue;
        }
        delete made;
    }
}

// Keeps the horizontal offset and swaps the bound note for its copy. An end bound to no note, or
// to one without a copy, is left unbound.
template <class P>
void MVInsertLinkedStaveCommand::CopyBinding(P& to, const MVBindingPosition& from) const
{
    to.binding.x = from.binding.x;
    to.binding.note = GetPair(from.binding.note);
}

// Shared by the five kinds of range mark: create makes an empty mark of the given type, and made
// is the command's list for that kind.
template <class T, class Create>
void MVInsertLinkedStaveCommand::CopyRangeMarks(const LVector<T*>& marks, MVCell* sourceCell, MVCell* newCell,
                                                unsigned newIndex, LVector<T*>& made, Create create)
{
    // Copied from the cell it starts in only: a mark that starts earlier
    // is listed here too.
    LVector<T*> starting;
    // Both ends must exist, as they are read below. A pedal line from bar 2 to bar 4 is thus
    // copied once, while bar 2 is visited.
    for (T* mark : marks)
        if (mark && mark->GetStart() && mark->GetStart()->cell == sourceCell && mark->GetEnd())
            starting.Add(mark);
    for (T* mark : starting) {
        const MVCell* sourceEnd = mark->GetEnd()->cell;
        // The end cell is the one in the same bar on the new stave: a mark ending in bar 4 ends in
        // bar 4 there too.
        MVCell* endCell = sourceEnd && sourceEnd->bar ? m_score->GetCell(sourceEnd->bar->index, newIndex) : nullptr;
        if (!endCell)
            continue;
        T* copy = create(mark->type);
        if (!copy)
            continue;
        // Attached before the bindings are copied, so the start and end positions of the copy are
        // in place to receive them.
        m_score->AttachRangeMark(copy, newCell, endCell);
        CopyBinding(*copy->GetStart(), *mark->GetStart());
        CopyBinding(*copy->GetEnd(), *mark->GetEnd());
        made.Add(copy);
    }
}

// Takes the made marks out of the score's lists on undo. The command's lists stay filled, since
// RestoreMade and DeleteMade both work from them.
void MVInsertLinkedStaveCommand::ReleaseMade()
{
    MVInsertLinkedTake(m_score->slurs, m_slurs);
    MVInsertLinkedTake(m_score->glissandi, m_glissandi);
    MVInsertLinkedTake(m_score->shiftSlides, m_shiftSlides);
    MVInsertLinkedTake(m_score->stringArticulations, m_stringArticulations);
    MVInsertLinkedTake(m_score->pedalLines, m_pedalLines);
    MVInsertLinkedTake(m_score->hairpins, m_hairpins);
    MVInsertLinkedTake(m_score->octaveMarks, m_octaveMarks);
    MVInsertLinkedTake(m_score->guitarLines, m_guitarLines);
    MVInsertLinkedTake(m_score->vibratos, m_vibratos);
}

// Must cover the same nine lists as ReleaseMade; a kind missing here would stay out of the score's
// list after redo.
void MVInsertLinkedStaveCommand::RestoreMade()
{
    MVInsertLinkedGive(m_score->slurs, m_slurs);
    MVInsertLinkedGive(m_score->glissandi, m_glissandi);
    MVInsertLinkedGive(m_score->shiftSlides, m_shiftSlides);
    MVInsertLinkedGive(m_score->stringArticulations, m_stringArticulations);
    MVInsertLinkedGive(m_score->pedalLines, m_pedalLines);
    MVInsertLinkedGive(m_score->hairpins, m_hairpins);
    MVInsertLinkedGive(m_score->octaveMarks, m_octaveMarks);
    MVInsertLinkedGive(m_score->guitarLines, m_guitarLines);
    MVInsertLinkedGive(m_score->vibratos, m_vibratos);
}

// Called from the destructor while the stave is held, when ReleaseMade has already emptied the
// score's lists of these marks, so no freed pointer stays there.
void MVInsertLinkedStaveCommand::DeleteMade()
{
    MVInsertLinkedDeleteAll(m_slurs);
    MVInsertLinkedDeleteAll(m_glissandi);
    MVInsertLinkedDeleteAll(m_shiftSlides);
    MVInsertLinkedDeleteAll(m_stringArticulations);
    MVInsertLinkedDeleteAll(m_pedalLines);
    MVInsertLinkedDeleteAll(m_hairpins);
    MVInsertLinkedDeleteAll(m_octaveMarks);
    MVInsertLinkedDeleteAll(m_guitarLines);
    MVInsertLinkedDeleteAll(m_vibratos);
}
