#pragma once

// Commands that put marks on single notes (articulations, ornaments, pause
// marks, arpeggios, slides, tremolos) or change how a note or a pitch is
// shown (stem and beam direction, beam breaks, note-head group,
// parentheses, ghost notes, colours), and the two templates that delete or
// move any of the four note-mark kinds.
//
// Commands that take a mark out of the score own it exactly while it is
// out, and free it only then. A value outside its vocabulary is refused:
// the factories return null, and a command built with one changes nothing.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LVector.h"
#include "library/graphics/LGuiBrush.h"

class MVBaseNote;
class MVNote;
class MVPitch;
class MVScore;

// A new articulation of the note; undo takes that very mark out.
class MVSetAccentCommand : public MVCommand {
public:
    MVSetAccentCommand(MVScore* score, MVBaseNote* note, MVAccentType accent)
        : m_score(score), m_note(note), m_accent(accent)
    {
    }
    // The mark, when undo took it out.
    ~MVSetAccentCommand() override;

    const char* GetName() const override { return "Set Accent"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVBaseNote* m_note;
    MVAccentType m_accent;
    // Null until the first execute made it.
    MVArticulationMark* m_mark = nullptr;
    bool m_detached = false;
};

// Accent 0 removes every articulation of the note; null for a null note,
// an unknown accent or one the note already has.
MVCommand* MVSetAccentExecution(MVScore* score, MVBaseNote* note, MVAccentType accent);

// A new ornament at its default length: a trill reaches the next note of
// the voice, or the end of the bar; other ornaments have none.
class MVSetOrnamentCommand : public MVCommand {
public:
    MVSetOrnamentCommand(MVScore* score, MVBaseNote* note, MVOrnamentType ornament);

    const char* GetName() const override { return "Set Ornament"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVBaseNote* m_note;
    MVOrnamentType m_ornament;
    float m_length = 0;
};

// Null for a null note or an unknown ornament.
MVSetOrnamentCommand* MVSetOrnamentExecution(MVScore* score, MVBaseNote* note, MVOrnamentType ornament);

// Recorded after the ornament tool changed the length.
class MVSetOrnamentOffsetCommand : public MVCommand {
public:
    MVSetOrnamentOffsetCommand(MVScore* score, MVBaseNote* note, float formerLength)
        : m_score(score), m_note(note), m_length(formerLength)
    {
    }

    const char* GetName() const override { return "Set Ornament Position"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVBaseNote* m_note;
    float m_length;
};

// The type of the note's breath mark or caesura; a note without one counts
// as type 0, and undoing a new mark leaves it at type 0.
class MVSetPauseMarkCommand : public MVFlipCommand {
public:
    MVSetPauseMarkCommand(MVScore* score, MVBaseNote* note, MVPauseMarkType type)
        : m_score(score), m_note(note), m_type(type)
    {
    }

    const char* GetName() const override { return "Set Breath/Caesura"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBaseNote* m_note;
    MVPauseMarkType m_type;
};

class MVSetArpeggioMarkCommand : public MVFlipCommand {
public:
    MVSetArpeggioMarkCommand(MVScore* score, MVBaseNote* note, MVArpeggioType type)
        : m_score(score), m_note(note), m_type(type)
    {
    }

    const char* GetName() const override { return "Set Arpeggio"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBaseNote* m_note;
    MVArpeggioType m_type;
};

// A slide into the note (types 0-1) or out of it (2-3): the mark in that
// place changes its kind, or a new one is made and taken out again on undo.
class MVSetSlideMarkCommand : public MVCommand {
public:
    MVSetSlideMarkCommand(MVScore* score, MVBaseNote* note, MVSlideType type, MVLineType line);
    // The created mark, when undo took it out.
    ~MVSetSlideMarkCommand() override;

    const char* GetName() const override { return "Set Indeterminate Slide"; }
    void Execute() override;
    void Undo() override;

private:
    // The existing mark's kind and the kept one change places.
    void ExchangeExisting();

    MVScore* m_score;
    MVBaseNote* m_note;
    MVSlideType m_type;
    MVLineType m_line;
    // The note's mark in that place when the command was built; not owned.
    MVSlideMark* m_existing = nullptr;
    MVSlideMark* m_created = nullptr;
    bool m_detached = false;
};

// A note's own tremolo. A two-note tremolo takes the place of the pair it
// lands in: the note before that owned one with this note loses it, and so
// does the partner's own tremolo; undo gives both back.
class MVSetTremoloCommand : public MVCommand {
public:
    MVSetTremoloCommand(MVScore* score, MVTremoloType type, MVBaseNote* note)
        : m_score(score), m_type(type), m_note(note)
    {
    }

    const char* GetName() const override { return "Set Tremolo"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    // The type the note does not have: the new one, then the former one.
    MVTremoloType m_type;
    MVBaseNote* m_note;
    MVBaseNote* m_partner = nullptr;
    MVTremoloType m_partnerType = MVTremoloNone;
    MVBaseNote* m_owner = nullptr;
    MVTremoloType m_ownerType = MVTremoloNone;
};

// A stem direction set by the user (0 up, 1 down).
class MVSetStemDirectionCommand : public MVCommand {
public:
    MVSetStemDirectionCommand(MVScore* score, MVBaseNote* note, MVOrientation direction)
        : m_score(score), m_note(note), m_setting(direction), m_laidOut(direction),
          m_valid(direction == MVOrientationUp || direction == MVOrientationDown)
    {
    }

    const char* GetName() const override { return "Stem direction set"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    // The setting, the user's flag and the laid-out direction change places
    // with the kept ones, so that undo gives back exactly what was there.
    void Exchange();

    MVScore* m_score;
    MVBaseNote* m_note;
    bool m_fixed = true;
    MVOrientation m_setting;
    MVOrientation m_laidOut;
    // Only up and down are set by the user.
    bool m_valid;
};

// One beam direction over a run of notes of one voice, first to last.
class MVSetNoteBeamOrientationCommand : public MVCommand {
public:
    MVSetNoteBeamOrientationCommand(MVScore* score, MVNote* first, MVNote* last, MVOrientation orientation);

    const char* GetName() const override { return "Set Beam Orientation"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVNote* m_first;
    MVNote* m_last;
    // One per note of the run: the settings the notes do not have.
    LVector<MVOrientation> m_orientations;
};

// Null without a first note or for a direction other than up, down and
// automatic.
MVSetNoteBeamOrientationCommand* MVSetNoteBeamOrientationExecution(MVScore* score, MVNote* first, MVNote* last,
                                                                   MVOrientation orientation);

// Where the beams of a run break at the note: 0 automatic, -1 none, or a
// forced break.
class MVSetNoteBeamBreakCommand : public MVFlipCommand {
public:
    MVSetNoteBeamBreakCommand(MVScore* score, MVBaseNote* note, int32_t value)
        : m_score(score), m_note(note), m_value(value)
    {
    }

    const char* GetName() const override { return "Change beam"; }
    void Flip() override;
    void NotifyEditor(MVEditorView* view) override;
    // The editor's automatic-beaming toggle follows a note set to 0 or -1:
    // true when a toggle in the given state must switch.
    bool AutoBeamingMustToggle(bool autoBeaming) const;

private:
    MVScore* m_score;
    MVBaseNote* m_note;
    int32_t m_value;
};

// Takes every articulation off the note and puts them back in their order.
class MVRemoveArticulationsCommand : public MVFlipCommand {
public:
    MVRemoveArticulationsCommand(MVScore* score, MVBaseNote* note) : m_score(score), m_note(note) {}
    // The marks it holds out of the score.
    ~MVRemoveArticulationsCommand() override;

    const char* GetName() const override { return "Remove all articulations"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBaseNote* m_note;
    // In the order they were taken off, first of the list first.
    LVector<MVArticulationMark*> m_removed;
};

// Pitch attributes: each exchanges one value of the pitch. A null pitch is
// left alone; a pitch without note is changed without marking.
class MVSetNoteheadGroupCommand : public MVFlipCommand {
public:
    MVSetNoteheadGroupCommand(MVScore* score, MVPitch* pitch, MVNoteHeadGroup group)
        : m_score(score), m_pitch(pitch), m_group(group)
    {
    }

    const char* GetName() const override { return "Set notehead group"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    MVNoteHeadGroup m_group;
};

class MVSetAddParenthesisCommand : public MVFlipCommand {
public:
    MVSetAddParenthesisCommand(MVScore* score, MVPitch* pitch, bool parenthesized)
        : m_score(score), m_pitch(pitch), m_parenthesized(parenthesized)
    {
    }

    const char* GetName() const override { return "Set add parenthesis"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    bool m_parenthesized;
};

class MVSetGhostNoteCommand : public MVFlipCommand {
public:
    MVSetGhostNoteCommand(MVScore* score, MVPitch* pitch, bool ghost) : m_score(score), m_pitch(pitch), m_ghost(ghost)
    {
    }

    const char* GetName() const override { return "Set ghost note"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    bool m_ghost;
};

// All three channels 0: the pitch takes its voice's colour.
class MVPitchColorCommand : public MVFlipCommand {
public:
    MVPitchColorCommand(MVScore* score, MVPitch* pitch, const LGuiColor& color)
        : m_score(score), m_pitch(pitch), m_color(color)
    {
    }

    const char* GetName() const override { return "Set pitch color"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    LGuiColor m_color;
};

// The score's colour of one voice (0-3). The pitches of that voice that
// had a colour of their own lose it throughout the score, and get it back
// on undo.
class MVSetVoiceColorsCommand : public MVFlipCommand {
public:
    // A voice past 3 changes nothing.
    MVSetVoiceColorsCommand(MVScore* score, unsigned voice, const LGuiColor& color)
        : m_score(score), m_voice(voice), m_color(color)
    {
    }

    const char* GetName() const override { return "Set Voice Color"; }
    void Flip() override;

private:
    struct PitchColor {
        MVPitch* pitch = nullptr;
        LGuiColor color;
    };
    // The first run: every pitch of the voice with a colour of its own.
    void ClearPitchColors();

    MVScore* m_score;
    unsigned m_voice;
    LGuiColor m_color;
    // Not owning the pitches: the colours they do not have.
    LVector<PitchColor> m_pitchColors;
};

// Null for a voice past 3 or a score without voice colours.
MVSetVoiceColorsCommand* MVVoiceColorExecution(MVScore& score, unsigned voice, const LGuiColor& color);

// Takes a pause, arpeggio, slide or articulation mark off its note and
// puts it back; an articulation goes back to its place in the list.
template <class T>
class MVDeleteNoteMarkCommand : public MVFlipCommand {
public:
    MVDeleteNoteMarkCommand(MVScore* score, T* mark) : m_score(score), m_mark(mark) {}
    // The mark, while it is out of the score.
    ~MVDeleteNoteMarkCommand() override;

    const char* GetName() const override { return "Delete Note Mark"; }
    void Flip() override;

private:
    MVScore* m_score;
    T* m_mark;
    // Null while the mark is on its note.
    MVBaseNote* m_note = nullptr;
    uint32_t m_index = 0;
};

// Recorded after the move tool moved a mark: its offset and the kept one
// change places.
template <class T>
class MVSetNoteMarkOffsetCommand : public MVFlipCommand {
public:
    MVSetNoteMarkOffsetCommand(MVScore* score, T* mark, float formerX, float formerY)
        : m_score(score), m_mark(mark), m_x(formerX), m_y(formerY)
    {
    }

    const char* GetName() const override { return "Move Note Mark"; }
    void Flip() override;

private:
    MVScore* m_score;
    T* m_mark;
    float m_x;
    float m_y;
};

extern template class MVDeleteNoteMarkCommand<MVPauseMark>;
extern template class MVDeleteNoteMarkCommand<MVArpeggioMark>;
extern template class MVDeleteNoteMarkCommand<MVSlideMark>;
extern template class MVDeleteNoteMarkCommand<MVArticulationMark>;
extern template class MVSetNoteMarkOffsetCommand<MVPauseMark>;
extern template class MVSetNoteMarkOffsetCommand<MVArpeggioMark>;
extern template class MVSetNoteMarkOffsetCommand<MVSlideMark>;
extern template class MVSetNoteMarkOffsetCommand<MVArticulationMark>;
