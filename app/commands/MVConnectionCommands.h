#pragma once

// Commands that create, delete and restyle the marks joining two notes or
// two pitches (ties, slurs, glissandi, shift slides, string articulations)
// and the guitar marks of one pitch (bends, finger picking).
//
// Each one alternates between attached (the score owns the object) and
// detached (the command owns it); a destructor frees the object only when
// the state shows that the score does not hold it.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScoreTypes.h"

class MVScore;
class MVBaseNote;
class MVPitch;
class MVTie;
class MVSlur;

// The highest finger-picking type: 1-10 texts, 11-13 dots.
constexpr int32_t kMVHighestFingerPicking = 13;
bool MVIsValidFingerPicking(int32_t type);
bool MVIsValidOrientation(int32_t orientation);

// --- Ties ---------------------------------------------------------------------------------

// Gives the pitch the held tie, or, holding none, takes the pitch's tie
// and holds it; undo is the same step.
class MVSetTieCommand : public MVCommand {
public:
    // tie: a new one to add (the command owns it until it is attached);
    // null to remove the pitch's tie.
    MVSetTieCommand(MVScore* score, MVPitch* pitch, MVTie* tie);
    ~MVSetTieCommand() override;

    const char* GetName() const override { return "Set Tie"; }
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

    MVTie* GetHeldTie() const { return m_tie; }

private:
    void Flip();

    MVScore* m_score;
    MVPitch* m_pitch;
    MVTie* m_tie;
};

// A command adding a new tie; null without a pitch, for a rest, or when
// the pitch has a tie already.
MVSetTieCommand* MVAddTieExecution(MVScore* score, MVPitch* pitch);

// Fixes the tie on a side. The user flag is exchanged with the side, so
// that undo gives back a tie the layout places again.
class MVSetTieOrientationCommand : public MVFlipCommand {
public:
    // An orientation outside 0-2 makes a command that does nothing.
    MVSetTieOrientationCommand(MVScore* score, MVTie* tie, MVOrientation orientation);

    const char* GetName() const override { return "Set tie orientation"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVTie* m_tie;
    MVOrientation m_orientation;
    bool m_set = true;
};

// --- Slurs --------------------------------------------------------------------------------

// Recorded after the slur tool attached the slur: the first call is Undo.
class MVCreateSlurCommand : public MVCommand {
public:
    // The slur is attached; its ends are kept for redo.
    MVCreateSlurCommand(MVScore* score, MVSlur* slur);
    ~MVCreateSlurCommand() override;

    const char* GetName() const override { return "Create Slur"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVSlur* m_slur;
    // The slur while detached, out of the score's list; its place there.
    MVSlur* m_held = nullptr;
    uint64_t m_place = 0;
    bool m_listed = false;
    MVBaseNote* m_start;
    MVBaseNote* m_end;
};

class MVDeleteSlurCommand : public MVCommand {
public:
    MVDeleteSlurCommand(MVScore* score, MVSlur* slur);
    ~MVDeleteSlurCommand() override;

    const char* GetName() const override { return "Delete Slur"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVSlur* m_slur;
    MVSlur* m_held = nullptr;
    uint64_t m_place = 0;
    bool m_listed = false;
    MVBaseNote* m_start;
    MVBaseNote* m_end;
};

// Places the slur above, below or (2) automatically; undo returns to the
// user's former side, or to automatic when the layout had chosen it.
class MVSetSlurOrientationCommand : public MVFlipCommand {
public:
    // An orientation outside 0-2 makes a command that does nothing.
    MVSetSlurOrientationCommand(MVScore* score, MVSlur* slur, MVOrientation orientation);

    const char* GetName() const override { return "Set slur orientation"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVSlur* m_slur;
    MVOrientation m_orientation;
};

// --- Glissandi ----------------------------------------------------------------------------

// Joins the start pitch to the end pitch, replacing the connection of the
// kind the start pitch had; undo puts that one back. A glissando of the
// same type that the pitch already has is only re-targeted.
class MVCreateGlissandoCommand : public MVFlipCommand {
public:
    // Nothing happens without a start pitch, without an end other than
    // the start, or for an unknown type.
    MVCreateGlissandoCommand(MVScore& score, MVGlissandoType type, MVPitch* start, MVPitch* end);
    ~MVCreateGlissandoCommand() override;

    const char* GetName() const override { return "Create Glissando"; }
    void Flip() override;

    MVGlissando* GetGlissando() const { return m_glissando; }

private:
    MVScore& m_score;
    MVGlissando* m_glissando = nullptr;
    MVPitch* m_start;
    MVPitch* m_end;
};

// Null when nothing would change: no start pitch, an unknown type, the end
// is the start, or the pitch has this glissando to this end already.
MVCreateGlissandoCommand* MVCreateGlissandoExecution(MVScore& score, MVGlissandoType type, MVPitch* start,
                                                     MVPitch* end);

class MVDeleteGlissandoCommand : public MVCommand {
public:
    MVDeleteGlissandoCommand(MVScore* score, MVGlissando* glissando);
    ~MVDeleteGlissandoCommand() override;

    const char* GetName() const override { return "Delete Glissando"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVGlissando* m_glissando;
    MVPitch* m_start;
    MVPitch* m_end;
};

// --- Shift slides -------------------------------------------------------------------------

class MVCreateStringSlideCommand : public MVFlipCommand {
public:
    // slide: the start pitch's own slide, or a new one of the score.
    // Nothing happens without both pitches, or for the start as the end.
    MVCreateStringSlideCommand(MVScore* score, MVShiftSlide* slide, MVPitch* start, MVPitch* end);
    ~MVCreateStringSlideCommand() override;

    const char* GetName() const override { return "Create shift slide"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVShiftSlide* m_slide;
    MVPitch* m_start;
    MVPitch* m_end;
};

// Reuses the start pitch's slide; a new one takes showSymbol. Null without
// a start pitch, when the end is the start, or when the pitch's slide goes
// to the end already.
MVCreateStringSlideCommand* MVCreateShiftSlideExecution(MVScore& score, bool showSymbol, MVPitch* start,
                                                        MVPitch* end);

class MVDeleteStringSlideCommand : public MVFlipCommand {
public:
    MVDeleteStringSlideCommand(MVScore* score, MVShiftSlide* slide);
    ~MVDeleteStringSlideCommand() override;

    const char* GetName() const override { return "Delete shift slide"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVShiftSlide* m_slide;
    MVPitch* m_start;
    MVPitch* m_end;
};

class MVSetStringSlideShowSymbolCommand : public MVFlipCommand {
public:
    // Shows the symbol when it is hidden and hides it when it is shown.
    MVSetStringSlideShowSymbolCommand(MVScore* score, MVShiftSlide* slide);

    const char* GetName() const override { return "Set shift slide show symbol"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVShiftSlide* m_slide;
    bool m_show;
};

// --- String articulations -----------------------------------------------------------------

class MVCreateStringArticulationCommand : public MVFlipCommand {
public:
    // Reuses the start pitch's articulation of the type; a new one of
    // another type keeps a side the user chose for the old one. Nothing
    // happens without both pitches, for the start as the end, or for an
    // unknown type.
    MVCreateStringArticulationCommand(MVScore& score, MVStringArticulationType type, bool showSymbol,
                                      MVPitch* start, MVPitch* end);
    ~MVCreateStringArticulationCommand() override;

    const char* GetName() const override { return "Create string articulation"; }
    void Flip() override;

    MVStringArticulation* GetArticulation() const { return m_articulation; }

private:
    MVScore& m_score;
    MVStringArticulation* m_articulation = nullptr;
    MVPitch* m_start;
    MVPitch* m_end;
};

// Null when nothing would change (see MVCreateGlissandoExecution).
MVCreateStringArticulationCommand* MVCreateStringArticulationExecution(MVScore& score, MVStringArticulationType type,
                                                                       bool showSymbol, MVPitch* start, MVPitch* end);

class MVDeleteStringArticulationCommand : public MVFlipCommand {
public:
    MVDeleteStringArticulationCommand(MVScore* score, MVStringArticulation* articulation);
    ~MVDeleteStringArticulationCommand() override;

    const char* GetName() const override { return "Delete string articulation"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVStringArticulation* m_articulation;
    MVPitch* m_start;
    MVPitch* m_end;
};

class MVSetStringArticulationPlacementCommand : public MVFlipCommand {
public:
    // A placement outside 0-2 makes a command that does nothing.
    MVSetStringArticulationPlacementCommand(MVScore* score, MVStringArticulation* articulation,
                                            MVOrientation placement);

    const char* GetName() const override { return "Set string articulation placement"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVStringArticulation* m_articulation;
    MVOrientation m_placement;
};

class MVSetStringArticulationShowSymbolCommand : public MVFlipCommand {
public:
    MVSetStringArticulationShowSymbolCommand(MVScore* score, MVStringArticulation* articulation);

    const char* GetName() const override { return "Set string articulation show symbol"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVStringArticulation* m_articulation;
    bool m_show;
};

// --- Bends and finger picking -------------------------------------------------------------

class MVSetBendCommand : public MVFlipCommand {
public:
    // bend: a new one for a pitch without bend, the command's until it is
    // attached.
    MVSetBendCommand(MVScore* score, MVPitch* pitch, MVBend* bend);
    ~MVSetBendCommand() override;

    const char* GetName() const override { return "Set pitch bend"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    MVBend* m_bend;
};

// Null for a pitch that has a bend (MVSetBendInfoCommand changes it) or
// when memory ran out.
MVSetBendCommand* MVSetBendExecution(MVScore& score, MVPitch& pitch, const MVBendInfo& info);

// A new curve for a bend: the bend is drawn again, nothing laid out.
class MVSetBendInfoCommand : public MVFlipCommand {
public:
    // Levels above 12 are taken as 12.
    MVSetBendInfoCommand(MVScore* score, MVBend* bend, const MVBendInfo& info);

    const char* GetName() const override { return "Set bend info"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBend* m_bend;
    MVBendInfo m_info;
};

class MVDeleteBendCommand : public MVFlipCommand {
public:
    MVDeleteBendCommand(MVScore* score, MVBend* bend);
    ~MVDeleteBendCommand() override;

    const char* GetName() const override { return "Delete pitch bend"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBend* m_bend;
    MVPitch* m_pitch;
};

class MVSetFingerPickingCommand : public MVFlipCommand {
public:
    // A type outside 0-13 makes a command that does nothing.
    MVSetFingerPickingCommand(MVScore* score, MVPitch* pitch, MVFingerPickingType type);

    const char* GetName() const override { return "Set finger picking"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    MVFingerPickingType m_type;
};
