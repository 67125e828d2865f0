/*
 * Makes undoable changes to what hangs on a note or pitch: accents, ornaments, pause, arpeggio and
 * slide marks, tremolos, stem and beam settings, notehead look, and the colour of a whole voice. A
 * command that changes a plain value holds the one the score does not have now and swaps the two,
 * so a second call puts the first back. A command that takes a mark off, or puts a new one on,
 * keeps the mark object between undo and redo, and its destructor deletes the mark if it is off
 * the note at that time. The helpers at the top pass a change on to the voice, the layout flag and
 * the redraw.
 */
#include "app/commands/MVNoteMarkCommands.h"

#include <new>
#include <type_traits>
#include <utility>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"

namespace {

// Note lists are short; the count guards against a damaged loop.
constexpr uint32_t kMVNoteMarkCommandsGuard = 1u << 20;

// What a change of a note owes the layout.
void MVNoteMarkCommandsChanged(MVScore* score, MVBaseNote* note)
{
    // A note that is null or in no voice leaves the score's layout flag alone too. A null score
    // still lets the voice be marked.
    MVVoice* voice = note ? note->GetVoice() : nullptr;
    if (!voice)
        return;
    voice->MarkChanged();
    if (score)
        score->bLayoutDirty = true;
}

// A pitch's look changed: its notehead is drawn again, and a pitch on a
// note tells the layout.
void MVNoteMarkCommandsPitchChanged(MVScore* score, MVPitch* pitch)
{
    // The pitch has two drawn links, its own and that of its notehead, and both are handed over
    // for redrawing before the layout is told.
    MVCommandDirtyAtNote(pitch->link, pitch->note);
    MVCommandDirtyAtNote(pitch->links[MVPitch::kNoteHeadLink], pitch->note);
    MVNoteMarkCommandsChanged(score, pitch->note);
}

bool MVNoteMarkCommandsValidOrientation(MVOrientation orientation)
{
    // An inclusive range test, so it relies on MVOrientationUp being the smallest enumerator and
    // MVOrientationAuto the largest.
    return orientation >= MVOrientationUp && orientation <= MVOrientationAuto;
}

// Black counts as no colour of its own: (0, 0, 0) gives false, (0, 0, 1) gives true.
// ClearPitchColors therefore passes over pitches set to black.
bool MVNoteMarkCommandsHasOwnColor(const LGuiColor& color)
{
    return color.red != 0 || color.green != 0 || color.blue != 0;
}

// The note's own tremolo type; 0 when it owns none.
MVTremoloType MVNoteMarkCommandsOwnTremolo(const MVBaseNote& note)
{
    // The tremolo slot can also refer to a record that belongs to another note, so ownership is
    // told by the record's own note pointer, not by the slot being filled.
    const MVTremolo* tremolo = note.Marks().tremolo;
    return tremolo && tremolo->note == &note ? tremolo->type : MVTremoloNone;
}

// The note that owns the two-note tremolo this note ends; null when there
// is none.
MVBaseNote* MVNoteMarkCommandsTremoloOwner(MVBaseNote& note)
{
    // The record of a pair this note ends can sit in either slot. The tremolo slot is taken when
    // its record names another note, otherwise partnerTremolo is tried. Single-note types and
    // records without a foreign owner are turned down.
    const MVNoteMarks& marks = note.Marks();
    const MVTremolo* record = marks.tremolo && marks.tremolo->note != &note ? marks.tremolo : marks.partnerTremolo;
    if (!record || record->type < MVTremolo::kFirstTwoNoteType || !record->note || record->note == &note)
        return nullptr;
    MVBaseNote* owner = record->note;
    // The owner must point back at the same record; otherwise clearing the owner's tremolo would
    // remove a different one.
    return owner->Marks().tremolo == record ? owner : nullptr;
}

// The place of the mark in its note's list; false when the list does not
// hold it.
bool MVNoteMarkCommandsHolds(const MVBaseNote& note, const MVArticulationMark* mark, uint32_t& index)
{
    // Counts from the head, starting at 0: in a list A, B, C the mark B gives 1.
    // MVDeleteNoteMarkCommand keeps this number to put the mark back at its old place.
    index = 0;
    for (const MVArticulationMark* m = note.articulations.GetHead(); m && index < kMVNoteMarkCommandsGuard;
         m = m->next, ++index)
        if (m == mark)
            return true;
    return false;
}
// Pause, arpeggio and slide marks sit in slots, not in a list, so these overloads leave the index
// as it was. They share the name so that the delete template can ask the same question of each
// mark type.
bool MVNoteMarkCommandsHolds(const MVBaseNote& note, const MVPauseMark* mark, uint32_t&)
{
    return note.Marks().pauseMark == mark;
}
bool MVNoteMarkCommandsHolds(const MVBaseNote& note, const MVArpeggioMark* mark, uint32_t&)
{
    return note.Marks().arpeggio == mark;
}
bool MVNoteMarkCommandsHolds(const MVBaseNote& note, const MVSlideMark* mark, uint32_t&)
{
    // A slide mark does not say here which side it is on, so both slots are compared.
    return note.Marks().slideIn == mark || note.Marks().slideOut == mark;
}

// Pause and arpeggio marks of one kind share the exchange of their type.
template <class Type, class Mark>
void MVNoteMarkCommandsFlipMark(MVScore* score, MVBaseNote* note, Type& stored, Mark* MVNoteMarks::*slot,
                                bool (*valid)(int32_t))
{
    // The validity test is made on the value about to be set, which after one exchange is the
    // note's former type.
    if (!score || !note || !valid(stored))
        return;
    const Mark* mark = note->Marks().*slot;
    // A missing mark reads as the zero value of its type, so setting a mark on a bare note stores
    // Type{} and the next flip hands that to SetNoteMark. The type is copied out first because the
    // call may change or remove the mark.
    const Type current = mark ? mark->type : Type{};
    // If the score refuses, the stored type stays, so the command still holds the value the note
    // lacks.
    if (score->SetNoteMark(note, stored))
        stored = current;
}

} // namespace

// --- Accents -------------------------------------------------------------------------

MVSetAccentCommand::~MVSetAccentCommand()
{
    // While the mark is on the note it belongs to the note; the command owns it just between an
    // undo and the next redo.
    if (m_detached)
        delete m_mark;
}

// The first run creates the mark and later runs put the same object back, so pointers that other
// commands hold to it stay good through undo and redo.
void MVSetAccentCommand::Execute()
{
    if (!m_score || !m_note)
        return;
    if (m_mark) {
        // If attaching fails, m_detached stays true and the command goes on owning the mark.
        if (m_detached && m_score->AttachNoteMark(m_note, m_mark))
            m_detached = false;
        return;
    }
    // A mark the note had before is not this command's to take away.
    if (m_note->GetArticulationMark(m_accent) || !m_score->SetNoteAccent(m_note, m_accent))
        return;
    m_mark = m_note->GetArticulationMark(m_accent);
    m_detached = false;
}

void MVSetAccentCommand::Undo()
{
    // When Execute found the accent already there, m_mark is still null and nothing is taken off.
    if (!m_score || !m_mark || m_detached)
        return;
    m_score->DetachNoteMark(m_mark);
    m_detached = true;
}

// Setting MVAccentNone means taking off the note's articulations, which is another command. A null
// result stands for bad input, an accent the note already has, or lack of memory, so the caller
// must be ready for it.
MVCommand* MVSetAccentExecution(MVScore* score, MVBaseNote* note, MVAccentType accent)
{
    if (!score || !note || !MVIsValidAccentType(accent))
        return nullptr;
    if (accent == MVAccentNone)
        return new (std::nothrow) MVRemoveArticulationsCommand(score, note);
    if (note->GetArticulationMark(accent))
        return nullptr;
    return new (std::nothrow) MVSetAccentCommand(score, note, accent);
}

// --- Ornaments -----------------------------------------------------------------------

MVSetOrnamentCommand::MVSetOrnamentCommand(MVScore* score, MVBaseNote* note, MVOrnamentType ornament)
    : m_score(score), m_note(note), m_ornament(ornament)
{
    // Other ornaments leave m_length at its initial value, which Exchange then writes to the note
    // as its offset.
    if (!note || ornament != MVOrnamentTrill)
        return;
    // The trill's line runs to the next note, else to the end of the bar.
    const MVBaseNote* next = nullptr;
    // For another class of note, such as a grace note, next stays null and the line runs to the
    // end of the bar.
    if (note->GetNoteClassType() == MVNoteClassNote)
        next = note->next;
    float end = 0;
    if (next) {
        end = next->GetBarPosition();
    } else {
        const MVCell* cell = note->GetCell();
        if (!cell || !cell->bar)
            return;
        end = cell->bar->bodyWidth;
    }
    // Measured from the note's own position: a trill at 1.5 with the next note at 2.5 gets 1.0; as
    // the last note in a bar of body width 4 it gets 2.5.
    m_length = end - note->GetBarPosition();
}

// The ornament and its offset change places together. Swapping just one would leave an ornament
// with the line length of another.
void MVSetOrnamentCommand::Exchange()
{
    if (!m_note || !MVIsValidOrnamentType(m_ornament))
        return;
    const MVOrnamentType ornament = m_note->ornament;
    m_note->ornament = m_ornament;
    m_ornament = ornament;
    MVNoteMarkCommandsChanged(m_score, m_note);
    std::swap(m_note->ornamentOffset, m_length);
    MVCommandDirtyAtNote(m_note->links[MVBaseNote::kOrnamentLink], m_note);
    MVNoteMarkCommandsChanged(m_score, m_note);
}

// Unlike the accent's counterpart, this does not ask whether the note already has the ornament;
// such a command still sets the offset anew.
MVSetOrnamentCommand* MVSetOrnamentExecution(MVScore* score, MVBaseNote* note, MVOrnamentType ornament)
{
    if (!score || !note || !MVIsValidOrnamentType(ornament))
        return nullptr;
    return new (std::nothrow) MVSetOrnamentCommand(score, note, ornament);
}

// Works on the same ornamentOffset field as MVSetOrnamentCommand, so undoing the two out of order
// would mix up their lengths.
void MVSetOrnamentOffsetCommand::Exchange()
{
    if (!m_note)
        return;
    std::swap(m_note->ornamentOffset, m_length);
    MVCommandDirtyAtNote(m_note->links[MVBaseNote::kOrnamentLink], m_note);
    MVNoteMarkCommandsChanged(m_score, m_note);
}

// --- Pause marks and arpeggios ----------------------------------------------------------

void MVSetPauseMarkCommand::Flip()
{
    // m_type is whichever pause type the note does not have at the moment; the helper trades it
    // with the one in the slot.
    MVNoteMarkCommandsFlipMark(m_score, m_note, m_type, &MVNoteMarks::pauseMark, MVIsValidPauseMarkType);
}

void MVSetArpeggioMarkCommand::Flip()
{
    MVNoteMarkCommandsFlipMark(m_score, m_note, m_type, &MVNoteMarks::arpeggio, MVIsValidArpeggioType);
}

// --- Slides ---------------------------------------------------------------------------

MVSetSlideMarkCommand::MVSetSlideMarkCommand(MVScore* score, MVBaseNote* note, MVSlideType type, MVLineType line)
    : m_score(score), m_note(note), m_type(type), m_line(line)
{
    // Types other than the two slide-in ones are looked up in the slide-out slot. Whether a mark
    // is found here decides for the command's whole life if it changes that mark or creates and
    // detaches one of its own.
    if (note && MVIsValidSlideType(type))
        m_existing = type == MVSlideInAbove || type == MVSlideInBelow ? note->Marks().slideIn : note->Marks().slideOut;
}

MVSetSlideMarkCommand::~MVSetSlideMarkCommand()
{
    if (m_detached)
        delete m_created;
}

// Used by both Execute and Undo. The old type and line are read before the call writes the new
// ones, and they are kept only if the score accepted the change.
void MVSetSlideMarkCommand::ExchangeExisting()
{
    const MVSlideType type = m_existing->type;
    const MVLineType line = m_existing->lineType;
    if (m_score->SetSlideMark(m_note, m_type, m_line)) {
        m_type = type;
        m_line = line;
    }
}

void MVSetSlideMarkCommand::Execute()
{
    if (!m_score || !m_note || !MVIsValidSlideType(m_type) || !MVIsValidLineType(m_line))
        return;
    if (m_existing) {
        ExchangeExisting();
        return;
    }
    // A redo: the mark made by the first run goes back instead of a new one being created.
    if (m_created) {
        if (m_detached && m_score->AttachNoteMark(m_note, m_created))
            m_detached = false;
        return;
    }
    if (!m_score->SetSlideMark(m_note, m_type, m_line))
        return;
    // SetSlideMark does not hand the mark over here, so it is fetched from the slot its type
    // belongs to, by the same rule as in the constructor.
    const bool in = m_type == MVSlideInAbove || m_type == MVSlideInBelow;
    m_created = in ? m_note->Marks().slideIn : m_note->Marks().slideOut;
    m_detached = false;
}

void MVSetSlideMarkCommand::Undo()
{
    if (!m_score || !m_note || !MVIsValidSlideType(m_type) || !MVIsValidLineType(m_line))
        return;
    if (m_existing) {
        ExchangeExisting();
        return;
    }
    // Nothing to take off if Execute was refused or the mark is already off the note.
    if (!m_created || m_detached)
        return;
    m_score->DetachNoteMark(m_created);
    m_detached = true;
}

// --- Tremolos -------------------------------------------------------------------------

void MVSetTremoloCommand::Execute()
{
    if (!m_score || !m_note || !MVIsValidTremoloType(m_type))
        return;
    // 1. What undo sets back.
    const MVTremoloType restore = MVNoteMarkCommandsOwnTremolo(*m_note);
    // 2. Clearing touches no other note.
    if (m_type == MVTremoloNone) {
        // The former type moves into m_type, so that Undo sets it back and in turn stores
        // MVTremoloNone for the redo.
        if (m_score->SetTremolo(m_note, MVTremoloNone))
            m_type = restore;
        return;
    }
    // 3. The note ends another note's pair: that pair goes.
    if (MVBaseNote* owner = MVNoteMarkCommandsTremoloOwner(*m_note)) {
        // The owner and its type are noted before its tremolo is cleared, since the type can't be
        // read from it afterwards.
        m_owner = owner;
        m_ownerType = MVNoteMarkCommandsOwnTremolo(*owner);
        m_score->SetTremolo(owner, MVTremoloNone);
    }
    // 4.
    const MVTremoloType type = m_type;
    // On refusal the other note's pair is put back at once, and m_owner is emptied so that Undo
    // does not restore it a second time.
    if (!m_score->SetTremolo(m_note, type)) {
        if (m_owner)
            m_score->SetTremolo(m_owner, m_ownerType);
        m_owner = nullptr;
        return;
    }
    // 5. The partner of a new pair gives up a tremolo of its own.
    if (type >= MVTremolo::kFirstTwoNoteType) {
        // The partner is the note the new pair ends on. Its own tremolo is recorded before it is
        // cleared; a partner without one leaves m_partner null and Undo has nothing to restore
        // there.
        MVBaseNote* partner = MVTremolo::FindTwoNoteTremoloTarget(*m_note);
        const MVTremoloType own = partner ? MVNoteMarkCommandsOwnTremolo(*partner) : MVTremoloNone;
        if (own != MVTremoloNone) {
            m_partner = partner;
            m_partnerType = own;
            m_score->SetTremolo(partner, MVTremoloNone);
        }
    }
    // 6.
    m_type = restore;
}

void MVSetTremoloCommand::Undo()
{
    if (!m_score || !m_note || !MVIsValidTremoloType(m_type))
        return;
    if (m_owner) {
        m_score->SetTremolo(m_owner, m_ownerType);
        // Emptied because the next Execute looks for the owner afresh; the same goes for m_partner
        // below.
        m_owner = nullptr;
    }
    const MVTremoloType current = MVNoteMarkCommandsOwnTremolo(*m_note);
    if (m_score->SetTremolo(m_note, m_type))
        m_type = current;
    // The partner's tremolo goes back after the note has its earlier type again, since it was the
    // note's new pair that displaced it.
    if (m_partner) {
        m_score->SetTremolo(m_partner, m_partnerType);
        m_partner = nullptr;
    }
}

// --- Stems and beams -------------------------------------------------------------------

void MVSetStemDirectionCommand::Exchange()
{
    if (!m_note || !m_valid)
        return;
    // Three values travel together: the setting, the flag that fixes it and the direction last
    // laid out. Both old orientations are read before anything is written, so a second call
    // restores the full state.
    const MVOrientation setting = m_note->fixedStemOrientation, laidOut = m_note->stemOrientation;
    m_note->fixedStemOrientation = m_setting;
    m_setting = setting;
    MVNoteMarkCommandsChanged(m_score, m_note);
    std::swap(m_note->bStemFixed, m_fixed);
    m_note->stemOrientation = m_laidOut;
    m_laidOut = laidOut;
    MVCommandDirtyAtNote(m_note->links[MVBaseNote::kStemLink], m_note);
    MVNoteMarkCommandsChanged(m_score, m_note);
}

MVSetNoteBeamOrientationCommand::MVSetNoteBeamOrientationCommand(MVScore* score, MVNote* first, MVNote* last,
                                                                 MVOrientation orientation)
    : m_score(score), m_first(first), m_last(last)
{
    // Stores one copy of the orientation for each note from first to last, both included: three
    // notes give three entries. If last is null or does not follow first, the run goes on to the
    // end of the chain.
    uint32_t guard = 0;
    for (MVBaseNote* note = first; note && guard++ < kMVNoteMarkCommandsGuard; note = note->next) {
        if (!m_orientations.Add(orientation)) {
            // Out of memory: a command over no note changes nothing.
            m_orientations.SetCount(0);
            return;
        }
        if (note == last)
            break;
    }
}

void MVSetNoteBeamOrientationCommand::Exchange()
{
    // The settings themselves change places: a numbered stave reads every
    // beam as down, yet keeps the setting for another kind of stave.
    const uint64_t count = m_orientations.GetCount();
    // Entry i belongs to the i-th note counted from m_first, so the notes in the range must be the
    // same at each call.
    uint64_t i = 0;
    for (MVBaseNote* note = m_first; note && i < count; note = note->next, ++i) {
        MVNote* plain = static_cast<MVNote*>(note);
        // A note whose entry is out of range keeps its setting, but the index still moves on so
        // the later entries stay in step.
        if (MVNoteMarkCommandsValidOrientation(m_orientations[i])) {
            const MVOrientation was = plain->beamOrientation;
            plain->beamOrientation = m_orientations[i];
            m_orientations[i] = was;
        }
        MVNoteMarkCommandsChanged(m_score, plain);
        if (note == m_last)
            break;
    }
}

MVSetNoteBeamOrientationCommand* MVSetNoteBeamOrientationExecution(MVScore* score, MVNote* first, MVNote* last,
                                                                   MVOrientation orientation)
{
    // last is not checked: null means up to the end of the voice's chain.
    if (!score || !first || !MVNoteMarkCommandsValidOrientation(orientation))
        return nullptr;
    return new (std::nothrow) MVSetNoteBeamOrientationCommand(score, first, last, orientation);
}

void MVSetNoteBeamBreakCommand::Flip()
{
    if (!m_note)
        return;
    std::swap(m_note->beamBreak, m_value);
    MVNoteMarkCommandsChanged(m_score, m_note);
}

// Brings the editor's auto-beaming switch in line with the note's beam break, toggling it just
// when the two disagree.
void MVSetNoteBeamBreakCommand::NotifyEditor(MVEditorView* view)
{
    if (view && AutoBeamingMustToggle(MVCommandAutoBeaming(view)))
        MVCommandToggleAutoBeaming(view);
}

// A beamBreak of 0 goes with auto-beaming on and -1 with it off; other values leave the switch
// alone. With 0 and the switch off, true != false asks for a toggle; with -1 and the switch off,
// false != false does not. The note's present value counts, not the one stored in the command.
bool MVSetNoteBeamBreakCommand::AutoBeamingMustToggle(bool autoBeaming) const
{
    if (!m_note || (m_note->beamBreak != 0 && m_note->beamBreak != -1))
        return false;
    return (m_note->beamBreak == 0) != autoBeaming;
}

// --- Removing all articulations ---------------------------------------------------------------

MVRemoveArticulationsCommand::~MVRemoveArticulationsCommand()
{
    // What is still in m_removed is off the note and belongs to the command.
    for (MVArticulationMark* mark : m_removed)
        delete mark;
}

// Whether m_removed is empty tells the direction: filled, the marks go back; empty, they are taken
// off.
void MVRemoveArticulationsCommand::Flip()
{
    if (!m_score || !m_note)
        return;
    if (!m_removed.IsEmpty()) {
        // Each goes to the front of the list: the last taken off goes back
        // first, so that the list has its order again.
        for (uint64_t i = m_removed.GetCount(); i-- > 0;) {
            // With A, B, C taken off in that order, C goes in first, then B, then A, which gives
            // A, B, C again. A refusal stops here and keeps the rest for a later call or the
            // destructor.
            if (!m_score->AttachNoteMark(m_note, m_removed[i]))
                return;
            // Dropped from the record as soon as it is attached, so the destructor can't delete a
            // mark the note holds again.
            m_removed.SetCount(i);
        }
        return;
    }
    uint32_t guard = 0;
    while (MVArticulationMark* mark = m_note->articulations.GetHead()) {
        // The mark is recorded before it is detached: if there is no memory for the entry, it
        // simply stays on the note instead of being lost.
        if (guard++ >= kMVNoteMarkCommandsGuard || !m_removed.Add(mark))
            break;
        m_score->DetachNoteMark(mark);
        if (m_note->articulations.GetHead() == mark) {
            // Not taken off: it stays the note's.
            m_removed.SetCount(m_removed.GetCount() - 1);
            break;
        }
    }
}

// --- Pitch attributes --------------------------------------------------------------------

void MVSetNoteheadGroupCommand::Flip()
{
    // After a swap m_group holds the pitch's former notehead, so this check applies to the old
    // value on the way back.
    if (!m_pitch || !MVIsValidNoteHeadGroup(m_group))
        return;
    std::swap(m_pitch->noteHead, m_group);
    MVNoteMarkCommandsPitchChanged(m_score, m_pitch);
}

void MVSetAddParenthesisCommand::Flip()
{
    if (!m_pitch)
        return;
    std::swap(m_pitch->bParenthesized, m_parenthesized);
    MVNoteMarkCommandsPitchChanged(m_score, m_pitch);
}

void MVSetGhostNoteCommand::Flip()
{
    if (!m_pitch)
        return;
    std::swap(m_pitch->bGhostNote, m_ghost);
    MVNoteMarkCommandsPitchChanged(m_score, m_pitch);
}

void MVPitchColorCommand::Flip()
{
    if (!m_pitch)
        return;
    std::swap(m_pitch->color, m_color);
    MVNoteMarkCommandsPitchChanged(m_score, m_pitch);
}

// --- Voice colours -----------------------------------------------------------------------

void MVSetVoiceColorsCommand::ClearPitchColors()
{
    // The old colour is recorded before it is reset, so a pitch that could not be recorded keeps
    // its colour. The return leaves just the current note; the walk goes on with the next.
    auto clear = [this](MVBaseNote& note) {
        for (MVPitch* pitch : note.pitches) {
            if (!pitch || !MVNoteMarkCommandsHasOwnColor(pitch->color))
                continue;
            if (!m_pitchColors.Add(PitchColor{pitch, pitch->color}))
                return;
            pitch->color = LGuiColor{};
            MVNoteMarkCommandsPitchChanged(m_score, pitch);
        }
    };
    for (uint32_t b = 0; b < m_score->barCount; ++b) {
        MVBar* bar = m_score->bars[b];
        for (uint32_t c = 0; bar && c < bar->cellCount; ++c) {
            MVCell* cell = bar->cells[c];
            if (!cell)
                continue;
            // One count per cell, shared by the notes and their grace notes, so a loop in either
            // chain comes to an end.
            uint32_t guard = 0;
            for (MVNote* note = cell->voices[m_voice].notes.GetHead(); note && guard++ < kMVNoteMarkCommandsGuard;
                 note = static_cast<MVNote*>(note->next)) {
                clear(*note);
                // The grace notes in front of a note belong to its voice.
                for (MVGraceNote* grace = note->graceNotes; grace && guard++ < kMVNoteMarkCommandsGuard;
                     grace = grace->graceNotes)
                    clear(*grace);
            }
        }
    }
}

void MVSetVoiceColorsCommand::Flip()
{
    if (!m_score || m_voice >= MVCell::kVoiceCount || !m_score->voiceColors)
        return;
    // The voice colour is swapped in both directions, while the pitch colours are cleared on the
    // first run and swapped from the record afterwards.
    std::swap(m_score->voiceColors[m_voice], m_color);
    m_score->bLayoutDirty = true;
    if (m_pitchColors.IsEmpty()) {
        ClearPitchColors();
        return;
    }
    for (PitchColor& entry : m_pitchColors) {
        // After the first run a red pitch has the default colour and its entry holds red; undo
        // trades them, and redo trades them again. No new scan is needed.
        std::swap(entry.pitch->color, entry.color);
        MVNoteMarkCommandsPitchChanged(m_score, entry.pitch);
    }
}

// Voices count from 0, so kVoiceCount itself is already out of range. A score without a colour
// table gets no command.
MVSetVoiceColorsCommand* MVVoiceColorExecution(MVScore& score, unsigned voice, const LGuiColor& color)
{
    if (voice >= MVCell::kVoiceCount || !score.voiceColors)
        return nullptr;
    return new (std::nothrow) MVSetVoiceColorsCommand(&score, voice, color);
}

// --- Deleting and moving note marks ------------------------------------------------------------

template <class T>
MVDeleteNoteMarkCommand<T>::~MVDeleteNoteMarkCommand()
{
    // m_note is set only while the mark is off its note, so it doubles as the sign that the
    // command owns the mark.
    if (m_note)
        delete m_mark;
}

template <class T>
void MVDeleteNoteMarkCommand<T>::Flip()
{
    if (!m_score || !m_mark)
        return;
    if (m_note) {
        // Articulation marks have an order in their list, so one goes back by index: B taken from
        // A, B, C returns at 1. The other marks need no place, and the choice is made at compile
        // time because the indexed call is meant for articulation marks.
        bool attached = false;
        if constexpr (std::is_same_v<T, MVArticulationMark>)
            attached = m_score->AttachArticulationMarkAt(m_note, m_mark, m_index);
        else
            attached = m_score->AttachNoteMark(m_note, m_mark);
        // Refused: the mark stays the command's.
        if (attached)
            m_note = nullptr;
        return;
    }
    // A mark no note holds is not the command's to take.
    MVBaseNote* note = m_mark->note;
    if (!note || !MVNoteMarkCommandsHolds(*note, m_mark, m_index))
        return;
    // The note was copied from the mark beforehand, because the mark's own reference can't be
    // counted on once it is detached. Storing it in m_note hands the mark to the command.
    m_score->DetachNoteMark(m_mark);
    m_note = note;
}

template <class T>
void MVSetNoteMarkOffsetCommand<T>::Flip()
{
    if (!m_mark)
        return;
    // The offsets are traded on the mark itself, which stays where it is; the redraw and layout
    // calls reach the note through the mark.
    std::swap(m_mark->xOffset, m_x);
    std::swap(m_mark->yOffset, m_y);
    MVCommandDirtyAtNote(m_mark->link, m_mark->note);
    MVNoteMarkCommandsChanged(m_score, m_mark->note);
}

// The template bodies are in this source file, so other units can link just the types named here.
// A further mark type needs its line here and, for deletion, an MVNoteMarkCommandsHolds overload.
template class MVDeleteNoteMarkCommand<MVPauseMark>;
template class MVDeleteNoteMarkCommand<MVArpeggioMark>;
template class MVDeleteNoteMarkCommand<MVSlideMark>;
template class MVDeleteNoteMarkCommand<MVArticulationMark>;
template class MVSetNoteMarkOffsetCommand<MVPauseMark>;
template class MVSetNoteMarkOffsetCommand<MVArpeggioMark>;
template class MVSetNoteMarkOffsetCommand<MVSlideMark>;
template class MVSetNoteMarkOffsetCommand<MVArticulationMark>;
