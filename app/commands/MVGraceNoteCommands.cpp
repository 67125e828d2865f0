/*
 * Implements three undoable grace-note edits, two of which swap a note object for a grace-note
 * object and one of which hangs a new grace note on a host. The first Execute builds the
 * counterpart object and later ones reuse it, so its address stays the same through undo and redo.
 * A flag or a held pointer records which object is out of the score, and each destructor relies on
 * it to destroy that one. The factory functions check their arguments before constructing, since
 * the constructors already read through them.
 */
#include "app/commands/MVGraceNoteCommands.h"

#include <new>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"

namespace {

bool MVGraceCommandValidType(MVGraceNoteType type)
{
    return type == MVGraceAcciaccatura || type == MVGraceAppoggiatura;
}

// Accepts a null note or one without a voice; the score is flagged for a new layout either way.
void MVGraceCommandMarkChanged(MVScore& score, MVBaseNote* note)
{
    if (MVVoice* voice = note ? note->GetVoice() : nullptr)
        voice->MarkChanged();
    score.bLayoutDirty = true;
}

// Hangs chain (the grace notes left of an element) on to.
void MVGraceCommandHangChain(MVBaseNote& to, MVGraceNote* chain)
{
    // Only the grace note nearest the element gets a new host, as the others hang on their
    // neighbours. A null chain just clears the link.
    to.graceNotes = chain;
    if (chain)
        chain->host = &to;
}

// The tuplet lists of the voices that hold note's tuplets.
void MVGraceCommandSaveTupletLists(const MVNote& note, LVector<MVVoice*>& voices, LVector<MVTuplet*>& order)
{
    // Walks from the innermost tuplet outwards and saves the whole tuplet list of each voice it
    // meets, once per voice. Voices A with T1, T2 and B with T3 give the order T1, T2, null, T3,
    // null.
    voices.SetCount(0);
    order.SetCount(0);
    uint32_t guard = 0;
    // The walk ends at a tuplet that is its own parent and after 64 levels, so a looped parent
    // chain cannot hang it.
    for (MVTuplet* t = note.tuplet; t && guard < 64; t = t->parent == t ? nullptr : t->parent, ++guard) {
        MVVoice* voice = t->first ? t->first->voice : nullptr;
        // A tuplet with no first note or no voice counts as already listed and is passed over.
        bool listed = !voice;
        for (MVVoice* v : voices)
            listed = listed || v == voice;
        if (listed)
            continue;
        voices.Add(voice);
        for (MVTuplet* x = voice->tuplets.GetHead(); x; x = x->next)
            order.Add(x);
        order.Add(nullptr);
    }
}

// Puts each saved list back in its order when it holds the same tuplets.
void MVGraceCommandRestoreTupletLists(LVector<MVVoice*>& voices, LVector<MVTuplet*>& order)
{
    uint64_t k = 0;
    for (MVVoice* voice : voices) {
        const uint64_t start = k;
        while (k < order.GetCount() && order[k])
            ++k;
        // Steps over the null that ends the list. With T1, T2, null, T3, null the first voice gets
        // 0 to 2 and the second starts at 3.
        const uint64_t end = k++;
        // Equal counts and every saved tuplet found mean the same set, whatever its order. A list
        // that differs is left as it stands.
        bool same = voice->tuplets.GetCount() == end - start;
        for (uint64_t i = start; same && i < end; ++i) {
            bool found = false;
            for (MVTuplet* x = voice->tuplets.GetHead(); x && !found; x = x->next)
                found = x == order[i];
            same = found;
        }
        if (!same)
            continue;
        // The list is emptied before the saved tuplets are added, so that none is linked in twice.
        LListIterator<MVTuplet> it(voice->tuplets.GetHead());
        while (it.IsValid())
            voice->tuplets.Detach(it);
        for (uint64_t i = start; i < end; ++i)
            voice->tuplets.AddTail(order[i]);
    }
    voices.SetCount(0);
    order.SetCount(0);
}

} // namespace

// --- Set grace note ------------------------------------------------------------------

MVSetGraceNoteCommand::MVSetGraceNoteCommand(MVScore* score, MVNote& note, MVGraceNoteType type)
    : m_score(score), m_voice(note.voice), m_note(&note), m_type(type),
      m_following(static_cast<MVNote*>(note.next))
{
}

// While the note is a grace note, the plain note is the object outside the score; after an undo it
// is the grace note, if one was ever made.
MVSetGraceNoteCommand::~MVSetGraceNoteCommand()
{
    // The object out of the score is empty: its content is in the other.
    if (m_isGrace) {
        m_score->DestroyNote(m_note);
        // A tuplet the note's leaving ended is out of the score too.
        for (uint64_t i = 0; i < m_tuplets.GetCount(); ++i) {
            MVTuplet* tuplet = m_tuplets[i].tuplet;
            if (!m_tuplets[i].bDetached || tuplet->first)
                continue;
            bool seen = false;
            for (uint64_t k = 0; k < i; ++k)
                seen = seen || m_tuplets[k].tuplet == tuplet;
            if (!seen)
                delete tuplet;
        }
    } else if (m_grace)
        m_score->DestroyNote(m_grace);
}

void MVSetGraceNoteCommand::Execute()
{
    // Does nothing when already executed, or when the note has since left the voice it was in at
    // construction.
    if (m_isGrace || !m_score || !m_voice || !m_following || m_note->voice != m_voice)
        return;
    if (!m_grace)
        m_grace = m_score->CreateGraceNoteFromNote(m_note, m_type);
    if (!m_grace)
        return;
    // Set only once the grace note exists, so a failed creation leaves the score untouched and
    // Undo has nothing to do.
    m_isGrace = true;
    if (m_note->tuplet) {
        // The lists must be saved before the note leaves its tuplets, because that may end a
        // tuplet and take it out of its list.
        MVGraceCommandSaveTupletLists(*m_note, m_listVoices, m_listOrder);
        m_score->DetachNoteFromTuplet(m_note, m_note->tuplet, m_tuplets);
    }
    m_note->tuplet = nullptr;
    m_score->_DetachNote(m_note);
    m_score->RelinkGraceNote(m_grace, m_note);
    // Keeps the element the grace note was really hung on, which need not be the following note
    // when that already has grace notes.
    m_after = m_score->AttachGraceNote(m_grace, m_following);
}

// Takes the grace note out, moves the content back into the plain note, and only then rebuilds the
// tuplets, which need the note in its voice.
void MVSetGraceNoteCommand::Undo()
{
    if (!m_isGrace)
        return;
    m_isGrace = false;
    m_grace->DetachFromScene();
    m_score->BreakConnections(m_grace);
    if (m_after && m_after->graceNotes == m_grace)
        m_after->graceNotes = nullptr;
    m_grace->host = nullptr;
    MVGraceCommandMarkChanged(*m_score, m_following);
    m_score->RelinkNote(m_note, m_grace);
    m_score->AttachNote(m_note, m_voice);
    // In the order they were saved, outermost first: each inner one comes
    // back below its parent, and the voice lists them as before.
    for (uint64_t i = 0; i < m_tuplets.GetCount(); ++i) {
        const MVTupletAttachment& saved = m_tuplets[i];
        // A tuplet still in the score has lost this note from its range, so it is taken out and
        // attached again with the saved ends.
        if (saved.tuplet->first)
            m_score->DetachTuplet(saved.tuplet);
        m_score->AttachTuplet(saved.tuplet, saved.first, saved.last, saved.parent);
    }
    // Emptied so that the next Execute records its tuplets afresh.
    m_tuplets.SetCount(0);
    // Has to come last: a list is reordered only when it holds all its saved tuplets again.
    MVGraceCommandRestoreTupletLists(m_listVoices, m_listOrder);
}

MVSetGraceNoteCommand* MVSetGraceNoteExecution(MVScore* score, MVNote& note, MVGraceNoteType type)
{
    if (!score || !note.voice || !note.next || !MVGraceCommandValidType(type))
        return nullptr;
    // Also null when memory runs out; otherwise the caller owns the command.
    return new (std::nothrow) MVSetGraceNoteCommand(score, note, type);
}

// --- Convert grace note ----------------------------------------------------------------

MVConvertGraceNoteCommand::MVConvertGraceNoteCommand(MVScore* score, MVGraceNote& grace)
    : m_score(score), m_voice(grace.GetVoice()), m_grace(&grace), m_after(grace.host)
{
}

MVConvertGraceNoteCommand::~MVConvertGraceNoteCommand()
{
    // Once converted, the grace note is the one outside the score; otherwise it is the new note,
    // if Execute got as far as making it.
    if (m_converted)
        m_score->DestroyNote(m_grace);
    else if (m_note)
        m_score->DestroyNote(m_note);
}

void MVConvertGraceNoteCommand::Execute()
{
    if (m_converted || !m_score || !m_voice || !m_grace->host)
        return;
    if (!m_note)
        m_note = m_score->CreateNoteFromGraceNote(m_grace);
    if (!m_note)
        return;
    m_converted = true;
    // Read again on each run, as the host may differ from the one seen at construction.
    m_after = m_grace->host;
    // The grace notes left of this one now lead into the new note.
    MVGraceNote* chain = m_grace->graceNotes;
    // Unhooked first, so that DetachGraceNote deals with this grace note alone and the chain can
    // go to the new note.
    m_grace->graceNotes = nullptr;
    m_score->DetachGraceNote(m_grace);
    m_score->RelinkNote(m_note, m_grace);
    MVGraceCommandHangChain(*m_note, chain);
    m_score->AttachNote(m_note, m_voice);
}

void MVConvertGraceNoteCommand::Undo()
{
    if (!m_converted)
        return;
    m_converted = false;
    m_note->tuplet = nullptr;
    m_score->_DetachNote(m_note);
    // Read from the note instead of remembered, so whatever hangs there at undo time goes back to
    // the grace note.
    MVGraceNote* chain = m_note->graceNotes;
    m_note->graceNotes = nullptr;
    m_score->RelinkGraceNote(m_grace, m_note);
    m_score->AttachGraceNote(m_grace, m_after);
    MVGraceCommandHangChain(*m_grace, chain);
    // The chain was broken off with the note.
    m_score->RestoreConnections(m_grace);
    MVGraceCommandMarkChanged(*m_score, m_grace);
}

MVConvertGraceNoteCommand* MVConvertGraceNoteExecution(MVScore* score, MVGraceNote& grace)
{
    if (!score || !grace.host || !grace.GetVoice())
        return nullptr;
    return new (std::nothrow) MVConvertGraceNoteCommand(score, grace);
}

// --- Add grace note ---------------------------------------------------------------------

MVAddGraceNoteCommand::MVAddGraceNoteCommand(MVScore* score, MVNote* host, uint32_t step, MVGraceNoteType type)
    : m_score(score), m_host(host), m_step(step > kMVHighestPitchStep ? kMVHighestPitchStep : step),
      m_type(MVGraceCommandValidType(type) ? type : MVGraceAcciaccatura)
{
}

MVAddGraceNoteCommand::~MVAddGraceNoteCommand()
{
    // Non-null only while the grace note is outside the score.
    if (m_held)
        m_score->DestroyNote(m_held);
}

void MVAddGraceNoteCommand::Execute()
{
    if (!m_score || !m_host)
        return;
    // The grace note is built once; after an undo the same object waits in m_held and is attached
    // again.
    if (!m_made) {
        MVGraceNote* grace = MVScore::CreateGraceNote(m_type);
        MVPitch* pitch = grace ? MVScore::CreatePitch(m_step, MVAccidentalNone, kMVDefaultVelocity) : nullptr;
        if (pitch)
            m_score->AttachPitch(pitch, grace);
        // AttachPitch reports nothing, so the pitch's note pointer shows whether it was taken. On
        // failure both objects are still the command's to delete.
        if (!pitch || pitch->note != grace) {
            delete pitch;
            delete grace;
            return;
        }
        // Two values shorter than the host, never longer than a
        // thirty-second.
        grace->noteType = m_host->noteType < MVNoteTypeEighth ? static_cast<MVNoteType>(m_host->noteType + 2)
                                                              : MVNoteTypeThirtySecond;
        m_held = grace;
        m_made = true;
    }
    if (!m_held)
        return;
    m_after = m_score->AttachGraceNote(m_held, m_host);
    // A null result means it was not attached, so the command goes on holding it and Undo does
    // nothing.
    if (m_after)
        m_held = nullptr;
}

void MVAddGraceNoteCommand::Undo()
{
    if (m_held || !m_after || !m_after->graceNotes)
        return;
    m_held = m_after->graceNotes;
    m_score->DetachGraceNote(m_held);
}
