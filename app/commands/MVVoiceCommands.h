#pragma once

// Moving one pitch into another voice of its cell.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVTuplet.h"
#include "library/core/LVector.h"

class MVCell;
class MVGraceNote;
class MVLyric;
class MVNote;
class MVPitch;
class MVScore;
class MVSlideMark;
class MVVoice;

// Takes a pitch out of its note, and the note out of its voice when it
// empties, with what refers to it; undo puts everything back.
class MVSetVoiceSourceRemoval : public MVCommand {
public:
    MVSetVoiceSourceRemoval(MVScore* score, MVPitch* pitch);
    ~MVSetVoiceSourceRemoval() override;
    const char* GetName() const override { return "Delete Pitch"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    MVNote* m_note;
    MVVoice* m_voice;
    bool m_pitchHeld = false;
    bool m_noteHeld = false;
    LVector<MVCellText*> m_cellTexts;
    LVector<MVDynamics*> m_dynamics;
    LVector<MVChord*> m_chords;
    LVector<MVDynamicTempo*> m_tempos;
    // Every binding that let go of the note, with the x it had.
    struct Binding {
        MVCellBinding* binding = nullptr;
        float x = 0;
    };
    LVector<Binding> m_bindings;
    LVector<MVTupletAttachment> m_tuplets;
    LVector<MVConnectionAttachment<MVGlissando, MVPitch>> m_glissandi;
    LVector<MVConnectionAttachment<MVShiftSlide, MVPitch>> m_shiftSlides;
    LVector<MVConnectionAttachment<MVStringArticulation, MVPitch>> m_stringArticulations;
};

class MVSetVoiceNoteCommand : public MVCommand {
public:
    MVSetVoiceNoteCommand(MVScore* score, MVPitch* pitch, unsigned voice);
    ~MVSetVoiceNoteCommand() override;
    const char* GetName() const override { return "Set Voice"; }
    void Execute() override;
    void Undo() override;
    void NotifyEditor(MVEditorView* view) override;
    // False when there is nothing to do: no such voice, the pitch's own
    // voice, or memory ran out.
    bool IsValid() const { return m_note && m_target && m_newPitch && m_removal; }

private:
    // The marks the target note takes from a source note that is about to
    // disappear; made once, then the same objects on every redo.
    void CopyAttachments();
    void AttachCopies();
    void DetachCopies();

    MVScore* m_score;
    MVPitch* m_pitch;
    MVNote* m_note;
    MVCell* m_cell = nullptr;
    unsigned m_voice;
    bool m_newNote = false;
    MVNote* m_target = nullptr;
    MVPitch* m_newPitch = nullptr;
    bool m_held = false;
    MVCommand* m_removal = nullptr;

    bool m_copied = false;
    bool m_copiesAttached = false;
    bool m_ornamentCopied = false;
    MVOrnamentType m_ornament = MVOrnamentNone;
    float m_ornamentOffset = 0;
    MVSlideMark* m_slideIn = nullptr;
    MVSlideMark* m_slideOut = nullptr;
    LVector<MVArticulationMark*> m_articulations;
    MVTremoloType m_tremolo = MVTremoloNone;
    LVector<MVLyric*> m_lyrics;
    // Leftmost last, as the chain is built from the note outward.
    LVector<MVGraceNote*> m_graceNotes;
};

// Null when nothing would change.
MVCommand* MVSetVoiceNoteExecution(MVScore* score, MVPitch* pitch, unsigned voice);
