#pragma once

// Tuplets (create, delete, ratio, placement, number and bracket display),
// volta brackets (create with the trimming of the brackets they overlap,
// edit, delete) and simile marks (add with the clearing of the covered
// bars, delete).

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVBar;
class MVCell;
class MVNote;
class MVScore;
class MVSimile;
class MVTuplet;
class MVVoltaBracket;

// --- Tuplets ------------------------------------------------------------------

// Attaches and detaches a whole tuplet; the tuplet belongs to the command
// while it is out of the score. Undo puts it back at its old place in its
// voice's list, so that a saved score keeps its order.
class MVTupletPresenceCommand : public MVCommand {
public:
    ~MVTupletPresenceCommand() override;

protected:
    MVTupletPresenceCommand(MVScore& score, MVTuplet& tuplet);
    void Attach();
    void Detach();

    MVScore& m_score;
    MVTuplet* m_tuplet;
    // Null while attached.
    MVTuplet* m_held = nullptr;
    // Null when the tuplet is its own parent.
    MVTuplet* m_parent;
    MVNote* m_first;
    MVNote* m_last;
    uint64_t m_listIndex = 0;
};

// Recorded after the tuplet tool attached the tuplet.
class MVCreateTupletCommand : public MVTupletPresenceCommand {
public:
    MVCreateTupletCommand(MVScore& score, MVTuplet& tuplet) : MVTupletPresenceCommand(score, tuplet) {}
    const char* GetName() const override { return "Create Tuplet"; }
    void Execute() override { Attach(); }
    void Undo() override { Detach(); }
};

class MVDeleteTupletCommand : public MVTupletPresenceCommand {
public:
    MVDeleteTupletCommand(MVScore& score, MVTuplet& tuplet) : MVTupletPresenceCommand(score, tuplet) {}
    const char* GetName() const override { return "Delete Tuplet"; }
    void Execute() override { Detach(); }
    void Undo() override { Attach(); }
};

// Null for a tuplet that is not in the score.
MVCommand* MVCreateTupletExecution(MVScore& score, MVTuplet* tuplet);
MVCommand* MVDeleteTupletExecution(MVScore& score, MVTuplet* tuplet);

// The ratio: the unit note value and the actual and normal counts.
class MVSetTupletValuesCommand : public MVCommand {
public:
    MVSetTupletValuesCommand(MVScore& score, MVTuplet& tuplet, uint32_t unitTime, uint32_t actual, uint32_t normal);
    const char* GetName() const override { return "Set Tuplet Values"; }
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

private:
    void Flip();

    MVScore& m_score;
    MVTuplet* m_tuplet;
    uint32_t m_unitTime;
    uint32_t m_actual;
    uint32_t m_normal;
};

// Null for a tuplet out of the score, a count below 1, a unit of 0, or
// values the tuplet already has.
MVCommand* MVSetTupletValuesExecution(MVScore& score, MVTuplet* tuplet, uint32_t unitTime, uint32_t actual,
                                      uint32_t normal);

// One display choice of a tuplet and its bit of the override mask: with
// the set flag the value is fixed, without it the layout's default comes
// back (the tuplet's value stays for the next fix).
class MVSetTupletChoiceCommand : public MVCommand {
public:
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

protected:
    MVSetTupletChoiceCommand(MVScore& score, MVTuplet& tuplet, int32_t MVTuplet::*field, int32_t bit,
                             int32_t value, bool set);

private:
    void Flip();

    MVScore& m_score;
    MVTuplet* m_tuplet;
    int32_t MVTuplet::*m_field;
    int32_t m_bit;
    int32_t m_value;
    bool m_set;
};

class MVSetTupletPlacementCommand : public MVSetTupletChoiceCommand {
public:
    MVSetTupletPlacementCommand(MVScore& score, MVTuplet& tuplet, int32_t placement, bool set)
        : MVSetTupletChoiceCommand(score, tuplet, &MVTuplet::placement, MVTuplet::kPlacementSet, placement, set)
    {
    }
    const char* GetName() const override { return "Set Tuplet Placement"; }
};

class MVSetTupletNumberModeCommand : public MVSetTupletChoiceCommand {
public:
    MVSetTupletNumberModeCommand(MVScore& score, MVTuplet& tuplet, int32_t mode, bool set)
        : MVSetTupletChoiceCommand(score, tuplet, &MVTuplet::numberMode, MVTuplet::kNumberModeSet, mode, set)
    {
    }
    const char* GetName() const override { return "Set Tuplet Number Display Mode"; }
};

class MVSetTupletBracketModeCommand : public MVSetTupletChoiceCommand {
public:
    MVSetTupletBracketModeCommand(MVScore& score, MVTuplet& tuplet, int32_t mode, bool set)
        : MVSetTupletChoiceCommand(score, tuplet, &MVTuplet::bracketMode, MVTuplet::kBracketModeSet, mode, set)
    {
    }
    const char* GetName() const override { return "Set Tuplet Number Display Mode"; }
};

// Null for a tuplet out of the score, a value outside its kind (placement
// 0-1, number mode 0-2, bracket mode 0-1), a return to the default when no
// value is fixed, or a fix the tuplet already has.
MVCommand* MVSetTupletPlacementExecution(MVScore& score, MVTuplet* tuplet, int32_t placement, bool set);
MVCommand* MVSetTupletNumberModeExecution(MVScore& score, MVTuplet* tuplet, int32_t mode, bool set);
MVCommand* MVSetTupletBracketModeExecution(MVScore& score, MVTuplet* tuplet, int32_t mode, bool set);

// --- Volta brackets ------------------------------------------------------------

// A new bracket over bars first..last and the records that trim, cut or
// remove the brackets it overlaps. Each application of the records turns
// them into the ones that undo it.
class MVCreateVoltaBracketCommand : public MVCommand {
public:
    // Takes the records over; the caller's list is left empty.
    MVCreateVoltaBracketCommand(MVScore& score, MVVoltaBracket& bracket, MVBar& first, MVBar& last,
                                LList<MVVoltaAttachment>& attachments);
    // Undone: the bracket, and the brackets cut off others that are out
    // of the score again.
    ~MVCreateVoltaBracketCommand() override;
    const char* GetName() const override { return "Create volta bracket"; }
    void Execute() override;
    void Undo() override;

    void ApplyVoltaSplit();

private:
    MVScore& m_score;
    MVVoltaBracket* m_bracket;
    // Null while bound.
    MVVoltaBracket* m_held;
    MVBar* m_first;
    MVBar* m_last;
    LList<MVVoltaAttachment> m_attachments;
};

// Null, with the records still the caller's, for a bracket that has bars
// or is not the score's, bars out of the score, or first after last.
MVCommand* MVCreateVoltaBracketExecution(MVScore& score, MVVoltaBracket* bracket, MVBar* first, MVBar* last,
                                         LList<MVVoltaAttachment>& attachments);

class MVSetVoltaBracketDataCommand : public MVFlipCommand {
public:
    MVSetVoltaBracketDataCommand(MVScore& score, MVVoltaBracket& bracket, uint32_t passes, bool open)
        : m_score(score), m_bracket(&bracket), m_passes(passes), m_open(open)
    {
    }
    const char* GetName() const override { return "Set volta bracket values"; }
    void Flip() override;

private:
    MVScore& m_score;
    MVVoltaBracket* m_bracket;
    uint32_t m_passes;
    bool m_open;
};

// Null for a bracket without bars or values it already has.
MVCommand* MVSetVoltaBracketDataExecution(MVScore& score, MVVoltaBracket* bracket, uint32_t passes, bool open);

class MVDeleteVoltaBracketCommand : public MVCommand {
public:
    MVDeleteVoltaBracketCommand(MVScore& score, MVVoltaBracket& bracket, MVBar& first, MVBar& last)
        : m_score(score), m_bracket(&bracket), m_first(&first), m_last(&last)
    {
    }
    ~MVDeleteVoltaBracketCommand() override;
    const char* GetName() const override { return "Delete volta bracket"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore& m_score;
    MVVoltaBracket* m_bracket;
    MVVoltaBracket* m_held = nullptr;
    MVBar* m_first;
    MVBar* m_last;
};

// Null for a bracket without both bars in the score.
MVCommand* MVDeleteVoltaBracketExecution(MVScore& score, MVVoltaBracket* bracket);

// --- Similes -------------------------------------------------------------------

// A repeat-bar mark on a cell: bars are appended when the mark would run
// past the end, similes over the covered bars give way, and the covered
// cells lose their pitches. The appended bars stay with the command while
// it is undone, so that redo brings back the very same bars.
class MVAddSimileMarkCommand : public MVCommand {
public:
    MVAddSimileMarkCommand(MVScore& score, MVCell* cell, MVSimileMarkType type);
    ~MVAddSimileMarkCommand() override;
    const char* GetName() const override { return "Add simile mark"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, true); }
    void Execute() override;
    void Undo() override;

    MVSimile* GetSimile() const { return m_simile; }

private:
    bool AppendBars(uint32_t needed);
    void RemoveAppendedBars();
    void DeleteCoveredPitches(uint32_t first, uint32_t end, uint32_t stave);

    MVScore& m_score;
    MVCell* m_cell;
    MVSimile* m_simile;
    // The simile is out of the score and the command's.
    bool m_owned = true;
    uint32_t m_covered;
    LVector<MVBar*> m_appended;
    bool m_appendedInScore = false;
    // Held while done, each with its place in the score's list.
    LVector<MVSimile*> m_displaced;
    LVector<uint64_t> m_displacedIndex;
    MVCommandStack m_deletions;
};

// Null for a kind that covers no bar or a cell out of the score.
MVCommand* MVAddSimileMarkExecution(MVScore& score, MVCell* cell, MVSimileMarkType type);

class MVDeleteSimileMarkCommand : public MVCommand {
public:
    MVDeleteSimileMarkCommand(MVScore& score, MVSimile& simile) : m_score(score), m_simile(&simile) {}
    ~MVDeleteSimileMarkCommand() override;
    const char* GetName() const override { return "Delete simile mark"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, true); }
    void Execute() override;
    void Undo() override;

private:
    MVScore& m_score;
    MVSimile* m_simile;
    bool m_owned = false;
    uint64_t m_listIndex = 0;
};

// Null for a simile that is not in the score.
MVCommand* MVDeleteSimileMarkExecution(MVScore& score, MVSimile* simile);
