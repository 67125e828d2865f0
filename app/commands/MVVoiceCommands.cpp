/*
 * Moves a pitch to another voice of the same cell, as an undoable command. The constructor plans
 * the move: it finds or builds the receiving note, makes a new pitch from the old one and prepares
 * the deletion of the source pitch, leaving the score's voices as they are. Execute brings in the
 * new pitch or note, copies the source note's attachments over when that note is losing its last
 * pitch, and runs the deletion last; Undo runs the same steps backwards. The held and attached
 * flags record whether the score or the command owns the new objects, and the destructor frees by
 * them.
 */
#include "app/commands/MVVoiceCommands.h"

#include <cmath>
#include <new>

#include "app/commands/MVNoteCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"

namespace {

// Notes closer than this share a place.
constexpr float kMVVoiceNoteSpace = 0.325f;

template <class T, class B>
void MVVoiceUnbindCellMarks(LList<T>& marks, const MVNote* note, LVector<T*>& out, LVector<B>& bindings)
{
    for (T* mark = marks.GetHead(); mark; mark = static_cast<T*>(mark->next))
        if (mark->binding.note == note) {
            bindings.Add(B{&mark->binding, mark->binding.x});
            mark->binding.x = note->position;
            mark->binding.note = nullptr;
            MVCommandDirtyInBar(mark->link, mark->GetCell() ? mark->GetCell()->bar : nullptr);
            out.Add(mark);
        }
}

template <class T>
void MVVoiceRebindCellMarks(LVector<T*>& marks, MVNote* note)
{
    for (T* mark : marks) {
        mark->binding.note = note;
        MVCommandDirtyInBar(mark->link, mark->GetCell() ? mark->GetCell()->bar : nullptr);
    }
    marks.SetCount(0);
}

template <class T, class B>
void MVVoiceUnbindRangeMarks(LVector<T*>& marks, const MVNote* note, LVector<B>& out)
{
    for (T* mark : marks) {
        if (!mark)
            continue;
        for (auto* point : mark->points)
            if (point && point->binding.note == note) {
                out.Add(B{&point->binding, point->binding.x});
                point->binding.x = note->position;
                point->binding.note = nullptr;
            }
    }
}

} // namespace

// --- The source pitch ------------------------------------------------------------------------

// --- Set voice -----------------------------------------------------------------------------

MVSetVoiceNoteCommand::MVSetVoiceNoteCommand(MVScore* score, MVPitch* pitch, unsigned voice)
    : m_score(score), m_pitch(pitch), m_note(nullptr), m_voice(voice)
{
    // Each early return up to the assignment of m_note leaves it null, which makes Execute and
    // Undo do nothing. A pitch on another note class, or one already in the wanted voice, is
    // turned away here.
    if (!score || !pitch || !pitch->note || pitch->note->GetNoteClassType() != MVNoteClassNote ||
        voice >= MVCell::kVoiceCount)
        return;
    MVNote* note = static_cast<MVNote*>(pitch->note);
    MVCell* cell = note->GetCell();
    if (!cell || !note->voice || note->voice->index == voice)
        return;
    m_note = note;
    m_cell = cell;
    const bool rest = pitch->velocity == 0;

    MVVoice& target = cell->voices[voice];
    float f = 0;
    float position = note->position;
    bool occupied = false;
    bool placed = false;
    // Looks for the first note of the target voice within kMVVoiceNoteSpace of the source. If it
    // is a note of the same note type, the pitch joins it. Otherwise a place behind it is sought,
    // in the first gap of at least that space: with a source at 1.0 and target notes at 1.0 and
    // 2.0 that don't match, the new note lands at 1.5.
    for (MVNote* n = target.notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
        if (!occupied && std::fabs(n->position - note->position) <= kMVVoiceNoteSpace) {
            occupied = true;
            if (!rest && !n->IsRest() && n->noteType == note->noteType) {
                m_target = n;
                break;
            }
        } else if (occupied && n->position >= f + kMVVoiceNoteSpace) {
            position = (f + n->position) / 2;
            placed = true;
            break;
        }
        f = n->position;
    }
    // No wide enough gap followed the occupied place, so the note goes behind the last one: a last
    // note at 1.0 gives 1.325. With no note nearby, the source's own position stands.
    if (!m_target && !placed && occupied)
        position = f + kMVVoiceNoteSpace;

    // A velocity of 0 marks a rest. It gets a note of its own and does not join a chord.
    if (rest) {
        m_target = nullptr;
        MVNote* newRest = MVScore::CreateRest(pitch->step);
        if (!newRest)
            return;
        m_newPitch = newRest->pitches.GetCount() ? newRest->pitches[0] : nullptr;
        m_target = newRest;
    } else {
        m_newPitch = MVScore::CreatePitch(pitch->step, pitch->accidental, kMVDefaultVelocity);
        if (!m_newPitch)
            return;
        // The head shape carries over on a standard staff or without a stave; on other staff types
        // the new pitch keeps the head it was created with.
        const MVStave* stave = cell->stave;
        if (!stave || stave->staffType == MVStaffTypeStandard)
            m_newPitch->noteHead = pitch->noteHead;
        m_newPitch->bParenthesized = pitch->bParenthesized;
        m_newPitch->bGhostNote = pitch->bGhostNote;
        m_newPitch->fingering = pitch->fingering;
        if (const MVBend* bend = pitch->Marks().bend)
            if (MVBend* copy = MVScore::CreateBend(bend->info))
                delete m_score->SetPitchBend(m_newPitch, copy);
        if (!m_target) {
            m_target = MVScore::CreateNote();
            if (!m_target)
                return;
            // A new note gets its pitch at once and the two are held together. A pitch that joins
            // an existing note stays loose until Execute.
            m_score->AttachPitch(m_newPitch, m_target);
        }
    }
    // A note found in the cell already has a voice; one without is the command's own and still
    // needs its values and place.
    if (!m_target->voice) {
        m_newNote = true;
        m_held = true;
        m_target->noteType = note->noteType;
        m_target->dots = note->dots;
        m_target->position = position;
    }
    m_removal = MVDeletePitchExecution(score, pitch);
}

MVSetVoiceNoteCommand::~MVSetVoiceNoteCommand()
{
    // The copies are freed here just while they are off the target; once attached they belong to
    // the score.
    delete m_removal;
    if (!m_copiesAttached) {
        delete m_slideIn;
        delete m_slideOut;
        for (MVArticulationMark* mark : m_articulations)
            delete mark;
        for (MVLyric* lyric : m_lyrics)
            delete lyric;
        for (MVGraceNote* grace : m_graceNotes)
            m_score->DestroyNote(grace);
    }
    // A held new note is destroyed here. For a joined note, the pitch is destroyed if it is loose,
    // as after an undo or when the constructor stopped early.
    if (m_newNote && m_held)
        m_score->DestroyNote(m_target);
    else if (!m_newNote && m_newPitch && !m_newPitch->note)
        m_score->DestroyPitch(m_newPitch);
    else if (m_newNote && !m_target && m_newPitch && !m_newPitch->note)
        m_score->DestroyPitch(m_newPitch);
}

MVCommand* MVSetVoiceNoteExecution(MVScore* score, MVPitch* pitch, unsigned voice)
{
    auto* command = new (std::nothrow) MVSetVoiceNoteCommand(score, pitch, voice);
    // Deleting the rejected command also frees whatever its constructor had built before it gave
    // up.
    if (command && !command->IsValid()) {
        delete command;
        return nullptr;
    }
    return command;
}

void MVSetVoiceNoteCommand::Execute()
{
    if (!m_note || !m_target || !m_removal || !m_cell)
        return;
    // A new note no longer held, or a joined pitch that already has a note, means the command is
    // done, so a repeated Execute changes nothing.
    if (m_newNote) {
        if (!m_held)
            return;
        m_score->AttachNote(m_target, &m_cell->voices[m_voice]);
        m_held = false;
    } else {
        if (m_newPitch->note)
            return;
        m_score->AttachPitch(m_newPitch, m_target);
    }
    // Counted before the removal, while the source pitch is still on its note. With two or more
    // pitches the source note stays in its voice and keeps its attachments, so nothing is copied.
    if (m_note->pitches.GetCount() < 2) {
        if (!m_copied)
            CopyAttachments();
        else
            AttachCopies();
    }
    m_removal->Execute();
}

void MVSetVoiceNoteCommand::Undo()
{
    if (!m_note || !m_target || !m_removal || !m_cell)
        return;
    // Reverse order of Execute: the source comes back before the target is taken apart.
    m_removal->Undo();
    // Copies left on a joined note would outlive the change.
    DetachCopies();
    if (m_newNote) {
        if (m_held)
            return;
        // The note goes back to the command without a link to a tuplet of the score.
        m_target->tuplet = nullptr;
        m_score->_DetachNote(m_target);
        m_held = true;
    } else if (m_newPitch->note == m_target) {
        m_score->DetachPitch(m_newPitch);
    }
}

void MVSetVoiceNoteCommand::NotifyEditor(MVEditorView* view)
{
    MVCommandPageChanged(view, true);
}

void MVSetVoiceNoteCommand::CopyAttachments()
{
    // The copies are made once; a redo attaches the same objects again. What the target already
    // has wins over the source's, so each kind is checked on the target first.
    m_copied = true;
    MVNote* target = m_target;
    const MVNote* source = m_note;
    if (source->ornament != MVOrnamentNone && target->ornament == MVOrnamentNone) {
        m_ornamentCopied = true;
        m_ornament = source->ornament;
        m_ornamentOffset = source->ornamentOffset;
    }
    const MVNoteMarks& from = source->Marks();
    if (from.slideIn && !target->Marks().slideIn)
        m_slideIn = MVScore::CreateSlideMark(from.slideIn->type, from.slideIn->lineType);
    if (from.slideOut && !target->Marks().slideOut)
        m_slideOut = MVScore::CreateSlideMark(from.slideOut->type, from.slideOut->lineType);
    for (const MVArticulationMark* mark = source->articulations.GetHead(); mark;
         mark = static_cast<const MVArticulationMark*>(mark->next))
        if (!target->GetArticulationMark(mark->type))
            if (MVArticulationMark* copy = new (std::nothrow) MVArticulationMark(mark->type, nullptr))
                if (!m_articulations.Add(copy))
                    delete copy;
    // A tremolo type outside this range is not carried over.
    if (from.tremolo && from.tremolo->type >= MVTremoloEighth && from.tremolo->type <= MVTremoloBuzzRoll &&
        !target->Marks().tremolo)
        m_tremolo = from.tremolo->type;
    for (const MVLyric* lyric = source->lyrics.GetHead(); lyric; lyric = lyric->next) {
        if (target->HasLyric(lyric->verse))
            continue;
        MVLyric* copy = m_score->CreateLyric(lyric->verse);
        if (!copy)
            continue;
        // The binding is taken whole for its placement, then pointed at the target so that the
        // copy doesn't refer to the source note.
        copy->binding = lyric->binding;
        copy->binding.note = target;
        copy->bHyphen = lyric->bHyphen;
        copy->bExtender = lyric->bExtender;
        copy->text = LStringLongTemplate<char>(lyric->text.GetBuffer() ? lyric->text.GetBuffer() : "");
        copy->font = m_score->GetLyricFont(lyric->verse);
        if (!m_lyrics.Add(copy))
            delete copy;
    }
    // Grace notes form a chain through their own graceNotes pointer. They are copied just when the
    // target has none, so two chains are not mixed. A copy takes the step of the first pitch,
    // without its accidental; a failure ends the chain early and keeps the copies made so far.
    if (!target->graceNotes)
        for (const MVGraceNote* grace = source->graceNotes; grace; grace = grace->graceNotes) {
            MVGraceNote* copy = MVScore::CreateGraceNote(grace->graceType);
            if (!copy)
                break;
            copy->noteType = grace->noteType;
            if (grace->pitches.GetCount())
                m_score->AttachPitch(MVScore::CreatePitch(grace->pitches[0]->step, MVAccidentalNone,
                                                          kMVDefaultVelocity),
                                     copy);
            if (!m_graceNotes.Add(copy)) {
                delete copy;
                break;
            }
        }
    AttachCopies();
}

void MVSetVoiceNoteCommand::AttachCopies()
{
    if (m_copiesAttached)
        return;
    MVNote* target = m_target;
    if (m_ornamentCopied) {
        target->ornament = m_ornament;
        target->ornamentOffset = m_ornamentOffset;
    }
    // A refused mark is deleted and forgotten, so that DetachCopies does not take a slide off the
    // target that isn't the command's.
    if (m_slideIn && !m_score->AttachNoteMark(target, m_slideIn)) {
        delete m_slideIn;
        m_slideIn = nullptr;
    }
    if (m_slideOut && !m_score->AttachNoteMark(target, m_slideOut)) {
        delete m_slideOut;
        m_slideOut = nullptr;
    }
    // The test comes before the decrement, so the unsigned index is safe at zero: three marks are
    // visited as 2, 1, 0, and an empty list is skipped.
    for (uint64_t i = m_articulations.GetCount(); i-- > 0;)
        m_score->AttachNoteMark(target, m_articulations[i]);
    if (m_tremolo != MVTremoloNone)
        m_score->SetTremolo(target, m_tremolo);
    // The note is set on each attach, so a redo doesn't depend on what detaching left in the
    // binding.
    for (MVLyric* lyric : m_lyrics) {
        lyric->binding.note = target;
        m_score->AttachLyric(lyric, nullptr);
    }
    for (MVGraceNote* grace : m_graceNotes)
        m_score->AttachGraceNote(grace, target);
    if (target->voice)
        target->voice->MarkChanged();
    m_score->bLayoutDirty = true;
    m_copiesAttached = true;
}

void MVSetVoiceNoteCommand::DetachCopies()
{
    if (!m_copiesAttached)
        return;
    MVNote* target = m_target;
    // Resetting to none restores the old state, since the ornament was copied just when the target
    // had none. The same holds for the tremolo below.
    if (m_ornamentCopied) {
        target->ornament = MVOrnamentNone;
        target->ornamentOffset = 0;
    }
    // Detaching hands the mark back, and the command owns it again for a redo or for its
    // destructor.
    if (m_slideIn)
        m_slideIn = m_score->DetachSlideInMark(target);
    if (m_slideOut)
        m_slideOut = m_score->DetachSlideOutMark(target);
    for (MVArticulationMark* mark : m_articulations)
        m_score->DetachNoteMark(mark);
    if (m_tremolo != MVTremoloNone)
        m_score->SetTremolo(target, MVTremoloNone);
    for (MVLyric* lyric : m_lyrics)
        m_score->DetachLyric(lyric);
    // Taken off in the reverse of the order in which they were attached.
    for (uint64_t i = m_graceNotes.GetCount(); i-- > 0;)
        m_score->DetachGraceNote(m_graceNotes[i]);
    if (target->voice)
        target->voice->MarkChanged();
    m_score->bLayoutDirty = true;
    m_copiesAttached = false;
}
