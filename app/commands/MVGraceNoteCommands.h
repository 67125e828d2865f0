#pragma once

// Commands that turn a note into a grace note of the note after it, a
// grace note into a note of its voice, and add a grace note to a note.
// The content (pitches, slurs, grace chain) moves between the two objects;
// the one out of the score is kept by the command and freed with it.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreTypes.h"
#include "app/model/MVTuplet.h"
#include "library/core/LVector.h"

class MVScore;
class MVBaseNote;
class MVNote;
class MVGraceNote;
class MVVoice;

class MVSetGraceNoteCommand : public MVCommand {
public:
    MVSetGraceNoteCommand(MVScore* score, MVNote& note, MVGraceNoteType type);
    ~MVSetGraceNoteCommand() override;

    const char* GetName() const override { return "Set grace note"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVVoice* m_voice;
    MVNote* m_note;
    MVGraceNoteType m_type;
    MVNote* m_following;
    MVBaseNote* m_after = nullptr;
    MVGraceNote* m_grace = nullptr;
    LVector<MVTupletAttachment> m_tuplets;
    // The voices holding the note's tuplets and their lists in order, each
    // list ended by a null, so that undo lists them as before.
    LVector<MVVoice*> m_listVoices;
    LVector<MVTuplet*> m_listOrder;
    bool m_isGrace = false;
};

// Null for a note outside a voice, with no note after it in the voice, or
// an unknown grace-note type.
MVSetGraceNoteCommand* MVSetGraceNoteExecution(MVScore* score, MVNote& note, MVGraceNoteType type);

class MVConvertGraceNoteCommand : public MVCommand {
public:
    MVConvertGraceNoteCommand(MVScore* score, MVGraceNote& grace);
    ~MVConvertGraceNoteCommand() override;

    const char* GetName() const override { return "Convert grace note"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVVoice* m_voice;
    MVGraceNote* m_grace;
    MVNote* m_note = nullptr;
    MVBaseNote* m_after;
    bool m_converted = false;
};

// Null for a grace note out of a chain or whose note is in no voice.
MVConvertGraceNoteCommand* MVConvertGraceNoteExecution(MVScore* score, MVGraceNote& grace);

class MVAddGraceNoteCommand : public MVCommand {
public:
    // A step past the highest written one is taken as it, an unknown type
    // as an acciaccatura.
    MVAddGraceNoteCommand(MVScore* score, MVNote* host, uint32_t step, MVGraceNoteType type);
    ~MVAddGraceNoteCommand() override;

    const char* GetName() const override { return "Add grace note"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVNote* m_host;
    uint32_t m_step;
    MVGraceNoteType m_type;
    MVBaseNote* m_after = nullptr;
    // Out of the score: the command's to free.
    MVGraceNote* m_held = nullptr;
    bool m_made = false;
};
