#pragma once

// Commands on the marks that stand at a place in a cell (dynamics, chord
// symbols, tempo changes, handbell marks), on a chord symbol's chart,
// display options and name style, on the score's default chord name
// style, and on a bar's tempo mark.
//
// The create and move tools change the score themselves and record the
// command afterwards, so that its first call is Undo. A create or delete
// command owns its mark exactly while the mark is out of the score; a mark
// it cannot put back stays its own, and one that found its way into a cell
// is never freed by it.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGuiBrush.h"

class MVBar;
class MVCell;
class MVScore;

// The create and delete commands of one kind of mark: the mark goes into
// the cell it had when the command was made, or comes out of it.
template <class T>
class MVCellMarkHoldCommand : public MVCommand {
public:
    // The cell is the mark's own; a command made with a mark the score
    // cannot hold (a type outside its table, a chart the model refuses)
    // has no cell and changes nothing.
    MVCellMarkHoldCommand(MVScore* score, T* mark);
    // The held mark, when it belongs to no cell.
    ~MVCellMarkHoldCommand() override;

    MVCell* GetCell() const { return m_cell; }
    // Non-null while the command owns the mark.
    T* GetHeld() const { return m_held; }

protected:
    // Back into its cell, at the place in its list it had, the bar widened
    // to hold it; the command stops holding it once it is there.
    void Put();
    // Out of its cell; held from then on.
    void Take();

private:
    MVScore* m_score;
    MVCell* m_cell = nullptr;
    T* m_mark;
    T* m_held = nullptr;
    // Not owned: the mark it followed in its list when it was taken.
    T* m_ahead = nullptr;
};

// A mark the score can hold: its type inside its table, its chart one the
// model takes; a tempo change of any type.
bool MVIsPlaceableCellMark(const MVDynamics& mark);
bool MVIsPlaceableCellMark(const MVChord& mark);
bool MVIsPlaceableCellMark(const MVDynamicTempo& mark);
bool MVIsPlaceableCellMark(const MVHandbellMark& mark);

class MVCreateDynamicsCommand : public MVCellMarkHoldCommand<MVDynamics> {
public:
    using MVCellMarkHoldCommand::MVCellMarkHoldCommand;
    const char* GetName() const override { return "Create Dynamics"; }
    void Execute() override { Put(); }
    void Undo() override { Take(); }
};

class MVDeleteDynamicsCommand : public MVCellMarkHoldCommand<MVDynamics> {
public:
    using MVCellMarkHoldCommand::MVCellMarkHoldCommand;
    const char* GetName() const override { return "Delete Dynamics"; }
    void Execute() override { Take(); }
    void Undo() override { Put(); }
};

class MVCreateChordCommand : public MVCellMarkHoldCommand<MVChord> {
public:
    using MVCellMarkHoldCommand::MVCellMarkHoldCommand;
    const char* GetName() const override { return "Add Chord"; }
    void Execute() override { Put(); }
    void Undo() override { Take(); }
};

class MVDeleteChordCommand : public MVCellMarkHoldCommand<MVChord> {
public:
    using MVCellMarkHoldCommand::MVCellMarkHoldCommand;
    const char* GetName() const override { return "Remove Chord"; }
    void Execute() override { Take(); }
    void Undo() override { Put(); }
};

// A tempo change goes into its cell's bar's list, bound to the cell.
class MVCreateDynamicTempoCommand : public MVCellMarkHoldCommand<MVDynamicTempo> {
public:
    using MVCellMarkHoldCommand::MVCellMarkHoldCommand;
    const char* GetName() const override { return "Create Dynamic Tempo"; }
    void Execute() override { Put(); }
    void Undo() override { Take(); }
};

class MVDeleteDynamicTempoCommand : public MVCellMarkHoldCommand<MVDynamicTempo> {
public:
    using MVCellMarkHoldCommand::MVCellMarkHoldCommand;
    const char* GetName() const override { return "Delete Dynamic Tempo"; }
    void Execute() override { Take(); }
    void Undo() override { Put(); }
};

class MVCreateHandbellMarkCommand : public MVCellMarkHoldCommand<MVHandbellMark> {
public:
    using MVCellMarkHoldCommand::MVCellMarkHoldCommand;
    const char* GetName() const override { return "Create handbell mark"; }
    void Execute() override { Put(); }
    void Undo() override { Take(); }
};

class MVDeleteHandbellMarkCommand : public MVCellMarkHoldCommand<MVHandbellMark> {
public:
    using MVCellMarkHoldCommand::MVCellMarkHoldCommand;
    const char* GetName() const override { return "Delete handbell mark"; }
    void Execute() override { Take(); }
    void Undo() override { Put(); }
};

// Recorded after the tool put the mark into its cell. Null for a null mark,
// one in no cell or one the score cannot hold.
MVCommand* MVCreateDynamicsUndo(MVScore* score, MVDynamics* mark);
MVCommand* MVCreateChordUndo(MVScore* score, MVChord* mark);
// A null mark gives a command that changes nothing.
MVCommand* MVCreateDynamicTempoUndo(MVScore& score, MVDynamicTempo* mark);
MVCommand* MVCreateHandbellMarkUndo(MVScore& score, MVHandbellMark& mark);

// To be done. Null as for the create commands.
MVCommand* MVDeleteDynamicsExecution(MVScore* score, MVDynamics* mark);
MVCommand* MVDeleteChordExecution(MVScore* score, MVChord* mark);
MVCommand* MVDeleteDynamicTempoExecution(MVScore& score, MVDynamicTempo* mark);
MVCommand* MVDeleteHandbellMarkExecution(MVScore& score, MVHandbellMark& mark);

// Recorded after a drag, with the cell and the binding the mark had before
// it: every call exchanges them with the mark's, moving the mark between
// the two cells when they differ. A mark the drag took to another cell
// comes back at the head of its list; from then on it keeps its place.
class MVMoveDynamicsCommand : public MVCommand {
public:
    MVMoveDynamicsCommand(MVScore* score, MVCell* cell, MVDynamics* mark, const MVCellBinding& binding)
        : m_score(score), m_cell(cell), m_mark(mark), m_binding(binding)
    {
    }

    const char* GetName() const override { return "Move Dynamics"; }
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

private:
    void Flip();

    MVScore* m_score;
    MVCell* m_cell;
    MVDynamics* m_mark;
    MVCellBinding m_binding;
    // Not owned: the mark it followed in the kept cell's list; none when
    // the drag took it from there.
    MVDynamics* m_ahead = nullptr;
};

class MVMoveChordCommand : public MVCommand {
public:
    MVMoveChordCommand(MVScore* score, MVCell* cell, MVChord* mark, const MVCellBinding& binding)
        : m_score(score), m_cell(cell), m_mark(mark), m_binding(binding)
    {
    }

    const char* GetName() const override { return "Move Chord"; }
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

private:
    void Flip();

    MVScore* m_score;
    MVCell* m_cell;
    MVChord* m_mark;
    MVCellBinding m_binding;
    // Not owned: the mark it followed in the kept cell's list; none when
    // the drag took it from there.
    MVChord* m_ahead = nullptr;
};

// Between cells of different bars the change changes bars too.
class MVMoveDynamicTempoCommand : public MVFlipCommand {
public:
    MVMoveDynamicTempoCommand(MVScore& score, MVCell* cell, MVDynamicTempo* mark, const MVCellBinding& binding)
        : m_score(score), m_cell(cell), m_mark(mark), m_binding(binding)
    {
    }

    const char* GetName() const override { return "Move Dynamic Tempo"; }
    void Flip() override;

private:
    MVScore& m_score;
    MVCell* m_cell;
    MVDynamicTempo* m_mark;
    MVCellBinding m_binding;
    // Not owned: the mark it followed in the kept cell's list; none when
    // the drag took it from there.
    MVDynamicTempo* m_ahead = nullptr;
};

// A handbell mark keeps its cell: only its binding changes.
class MVMoveHandbellMarkCommand : public MVFlipCommand {
public:
    MVMoveHandbellMarkCommand(MVScore& score, MVHandbellMark& mark, const MVCellBinding& binding)
        : m_score(score), m_mark(mark), m_binding(binding)
    {
    }

    const char* GetName() const override { return "Move handbell mark"; }
    void Flip() override;

private:
    MVScore& m_score;
    MVHandbellMark& m_mark;
    MVCellBinding m_binding;
};

// The chord's chart, name and display options; a chart the model refuses
// changes nothing.
class MVSetChordInfoCommand : public MVFlipCommand {
public:
    MVSetChordInfoCommand(MVScore* score, MVChord* chord, const MVChordInfo& info)
        : m_score(score), m_chord(chord), m_info(info)
    {
    }

    const char* GetName() const override { return "Set chord data"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVChord* m_chord;
    MVChordInfo m_info;
};

// Null without score or chord, or for a chart the model refuses.
MVCommand* MVSetChordInfoExecution(MVScore* score, MVChord* chord, const MVChordInfo& info);

// The chord's display bits (MVChordInfo::display: name, chart, ...).
class MVSetChordFlagCommand : public MVFlipCommand {
public:
    MVSetChordFlagCommand(MVScore* score, MVChord* chord, uint8_t display)
        : m_score(score), m_chord(chord), m_display(display)
    {
    }

    const char* GetName() const override { return "Change chord option"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVChord* m_chord;
    uint8_t m_display;
};

class MVSetChordNameStyleCommand : public MVFlipCommand {
public:
    MVSetChordNameStyleCommand(MVScore& score, MVChord& chord, const LFontAttributes& font, const LGuiColor& colour)
        : m_score(score), m_chord(chord), m_font(font), m_colour(colour)
    {
    }

    const char* GetName() const override { return "Set chord name style"; }
    void Flip() override;

private:
    MVScore& m_score;
    MVChord& m_chord;
    LFontAttributes m_font;
    LGuiColor m_colour;
};

// The font and colour new chord symbols take.
class MVSetDefaultChordNameStyleCommand : public MVFlipCommand {
public:
    MVSetDefaultChordNameStyleCommand(MVScore& score, const LFontAttributes& font, const LGuiColor& colour)
        : m_score(score), m_font(font), m_colour(colour)
    {
    }

    const char* GetName() const override { return "Set default chord name style"; }
    void Flip() override;

private:
    MVScore& m_score;
    LFontAttributes m_font;
    LGuiColor m_colour;
};

// The tempo of the bar at an index, with its mark's flags and, when given,
// its text; on the first bar the score's default tempo goes along. Every
// call exchanges the kept values with the bar's.
class MVSetMetronomeCommand : public MVCommand {
public:
    static constexpr uint32_t kTextSize = 260;

    // A null text leaves the bar's text as it is, on undo too.
    MVSetMetronomeCommand(MVScore* score, unsigned barIndex, unsigned bpm, unsigned beatUnit, bool ownTempo,
                          bool markVisible, bool textVisible, const char* text);

    const char* GetName() const override { return "Set tempo"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandScoreSettingsChanged(view); }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    uint32_t m_barIndex;
    uint32_t m_bpm;
    uint32_t m_beatUnit;
    bool m_ownTempo;
    bool m_markVisible;
    bool m_hasText = false;
    bool m_textVisible;
    char m_text[kTextSize] = {};
    // The score's default tempo the score does not have, for the first
    // bar: at first the new tempo, which the model gives it anyway.
    uint32_t m_scoreTempo;
    uint32_t m_scoreBeatUnit;
};

// The largest tempo and beat unit a score file holds.
constexpr unsigned kMVLargestBarTempo = 10000;

// Null without a score, for a bar index past the last bar, and for a
// tempo or beat unit of 0 or above kMVLargestBarTempo.
MVCommand* MVSetMetronomeExecution(MVScore* score, bool ownTempo, bool markVisible, unsigned bpm, unsigned beatUnit,
                                   bool textVisible, const char* text, unsigned barIndex);

// Recorded after the tempo mark was dragged, with its offset before.
class MVMoveMetronomeCommand : public MVCommand {
public:
    MVMoveMetronomeCommand(MVScore* score, MVBar* bar, float x, float y) : m_score(score), m_bar(bar), m_x(x), m_y(y)
    {
    }

    const char* GetName() const override { return "Move tempo mark"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVBar* m_bar;
    float m_x;
    float m_y;
};

// The bar loses its own tempo and follows the bars before it; its values
// stay with it, and undo gives the mark back.
class MVDeleteMetronomeCommand : public MVCommand {
public:
    MVDeleteMetronomeCommand(MVScore* score, MVBar* bar) : m_score(score), m_bar(bar) {}

    const char* GetName() const override { return "Delete tempo mark"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandScoreSettingsChanged(view); }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVBar* m_bar;
    bool m_ownTempo = false;
};
