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
