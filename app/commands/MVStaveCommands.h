#pragma once

// The score's parts and staves: appending, inserting, deleting and moving
// them, their names, a stave's kind, string tuning, playback, instrument
// and transposition, and the string-tuning presets. Structural commands
// keep what they take out of the score, so that undo puts back the very
// same objects.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "app/model/MVStringTuning.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"

class MVCell;
class MVPart;
class MVScore;
class MVSimile;
class MVStave;

// A stave out of the score with what it took along: its cell of every bar
// and its spacing value in every system. Holds them only while detached.
struct MVDetachedStave {
    MVDetachedStave() = default;
    MVDetachedStave(const MVDetachedStave&) = delete;
    MVDetachedStave& operator=(const MVDetachedStave&) = delete;
    ~MVDetachedStave() { FreeArrays(); }

    // False, and the stave left in the score, when memory ran out.
    bool Detach(MVScore& score, MVStave* stave);
    // Puts the held stave back with its cells; false (still held) when the
    // score refused it.
    bool Attach(MVScore& score, MVPart* part, unsigned position);
    // Destroys the held stave and its cells; nothing when none is held.
    void Destroy(MVScore& score);
    bool IsHeld() const { return held; }

    MVStave* stave = nullptr;
    LArray<MVCell*> cells;
    LArray<float> spacings;
    unsigned cellCount = 0;
    unsigned spacingCount = 0;
    bool held = false;

private:
    void FreeArrays();
};

// A new stave of the given kind at position in the part (past the end
// appends). A stave that becomes the score's first takes the tempo
// changes' bindings, which undo gives back.
class MVInsertStaveCommand : public MVCommand {
public:
    MVInsertStaveCommand(MVScore* score, MVPart* part, int position, MVStaffType type);
    ~MVInsertStaveCommand() override;
    const char* GetName() const override { return "Insert Stave"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Execute() override;
    void Undo() override;

    // The stave made by the first execute; null before.
    MVStave* GetStave() const { return m_held.stave; }

private:
    MVScore* m_score;
    MVPart* m_part;
    unsigned m_position;
    MVStaffType m_type;
    MVDetachedStave m_held;
    LVector<MVDynamicTempoBindingNote> m_tempoBindings;
};

// What a stave leaves behind in the rest of the score while it is out:
// the simile marks of its cells and its places in the linked lists of the
// staves it is linked with. Undo puts the very same back, in the same
// places.
struct MVStaveRemoval {
    struct LinkPlace {
        MVStave* other = nullptr;
        uint32_t place = 0;
    };

    // Before the stave leaves the score.
    void Take(MVScore& score, MVStave& stave);
    // Once the stave is back in the score.
    void Give(MVScore& score, MVStave& stave);
    // Deletes the simile marks still held.
    void Destroy();

    LVector<MVSimile*> similes;
    LVector<LinkPlace> links;
};

// A new part at the end of the list with one stave of the given kind.
class MVAppendPartCommand : public MVCommand {
public:
    MVAppendPartCommand(MVScore* score, MVStaffType type);
    ~MVAppendPartCommand() override;
    const char* GetName() const override { return "Append Part"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Execute() override;
    void Undo() override;

    MVPart* GetPart() const { return m_part; }

private:
    MVScore* m_score;
    MVStaffType m_type;
    MVPart* m_part = nullptr;
    // The part is ours while it is out of the score.
    bool m_ownsPart = false;
    MVDetachedStave m_held;
};

// A part with all its staves out of the score.
class MVDeletePartCommand : public MVCommand {
public:
    MVDeletePartCommand(MVScore* score, MVPart* part);
    ~MVDeletePartCommand() override;
    const char* GetName() const override { return "Delete Part"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Execute() override;
    void Undo() override;

private:
    void PutBack(unsigned count);

    MVScore* m_score;
    MVPart* m_part;
    unsigned m_position = 0;
    unsigned m_staveCount = 0;
    bool m_done = false;
    // One per stave of the part, in its order.
    LArray<MVDetachedStave> m_staves;
    LArray<MVStaveRemoval> m_removals;
    LVector<MVSimile*> m_simileOrder;
    LVector<MVDynamicTempoBindingNote> m_tempoBindings;
};

// One stave out of the score; a stave without part is left alone.
class MVDeleteStaveCommand : public MVCommand {
public:
    MVDeleteStaveCommand(MVScore* score, MVStave* stave);
    ~MVDeleteStaveCommand() override;
    const char* GetName() const override { return "Delete Stave"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVStave* m_stave;
    MVPart* m_part;
    int m_position;
    MVDetachedStave m_held;
    MVStaveRemoval m_removal;
    LVector<MVSimile*> m_simileOrder;
    LVector<MVDynamicTempoBindingNote> m_tempoBindings;
};

// A part one place up (-1) or down (+1) in the list.
class MVMovePartCommand : public MVCommand {
public:
    MVMovePartCommand(MVScore* score, MVPart* part, int step);
    const char* GetName() const override { return "Move Part"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVPart* m_part;
    int m_step;
    // At the end of the list a move changes nothing, and undo must not
    // move the other way.
    bool m_moved = false;
    LVector<MVDynamicTempoBindingNote> m_tempoBindings;
};

// A stave one place up (-1) or down (+1) within its part.
class MVMoveStaveCommand : public MVCommand {
public:
    MVMoveStaveCommand(MVScore* score, MVStave* stave, int step);
    const char* GetName() const override { return "Move Stave"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVStave* m_stave;
    int m_step;
    bool m_moved = false;
    LVector<MVDynamicTempoBindingNote> m_tempoBindings;
};

class MVSetPartNameCommand : public MVFlipCommand {
public:
    // Null texts count as empty.
    MVSetPartNameCommand(MVScore* score, MVPart* part, const char* name, const char* abbreviation);
    const char* GetName() const override { return "Set Part Name"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Flip() override;

private:
    MVScore* m_score;
    MVPart* m_part;
    LStringLongTemplate<char> m_name;
    LStringLongTemplate<char> m_abbreviation;
};

class MVSetStaveNameCommand : public MVFlipCommand {
public:
    MVSetStaveNameCommand(MVScore* score, MVStave* stave, const char* name);
    const char* GetName() const override { return "Set Stave Name"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Flip() override;

private:
    MVScore* m_score;
    MVStave* m_stave;
    LStringLongTemplate<char> m_name;
};

// A stave's kind and line count (0: the kind's default). What the change
// resets besides (the string tuning, the drum kit) comes back on undo.
class MVSetStaveTypeCommand : public MVFlipCommand {
public:
    MVSetStaveTypeCommand(MVScore* score, MVStave* stave, MVStaffType type, unsigned lineCount);
    ~MVSetStaveTypeCommand() override;
    const char* GetName() const override { return "Set stave type and lines"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Flip() override;

private:
    MVScore* m_score;
    MVStave* m_stave;
    MVStaffType m_type;
    unsigned m_lines;
    bool m_first = true;
    uint32_t m_drumKitMapId = kMVIndexNone;
    bool m_hasTuning = false;
    MVStringTuningProps m_tuning;
    // A tuning the change made, kept while undone so that redo gives the
    // same one back.
    MVStringTuningProps* m_madeTuning = nullptr;
};

// A stave's string tuning under a preset name; a null tuning removes it.
class MVSetTabStaveCommand : public MVFlipCommand {
public:
    MVSetTabStaveCommand(MVScore* score, MVStave* stave, const MVStringTuningProps* tuning, const char* name);
    ~MVSetTabStaveCommand() override;
    const char* GetName() const override { return "Set Tablature staff properties"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Flip() override;

private:
    MVScore* m_score;
    MVStave* m_stave;
    MVStringTuningProps m_tuning;
    char m_tuningName[260] = {};
    // The held tuning is to be set; else the stave's is to be removed.
    bool m_set;
    // The stave's own tuning while it is removed from a stave that draws
    // no strings, so that setting it again gives back the same object.
    MVStringTuningProps* m_kept = nullptr;
};

// A user preset renamed; the stave takes it under the new name.
class MVRenameTabTuningCommand : public MVFlipCommand {
public:
    MVRenameTabTuningCommand(MVScore* score, MVStave* stave, const MVStringTuningPreset* preset, const char* name);
    const char* GetName() const override { return "Rename Tab Tuning"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandRefreshPartsDialog(view); }
    void Flip() override;

private:
    MVScore* m_score;
    MVStave* m_stave;
    // The preset's name in the store, and the name it is to get.
    char m_presetName[260] = {};
    char m_name[260] = {};
};

// A user preset deleted (a built-in one is left alone); undo adds it again
// and gives it to the stave.
class MVDeleteTabTuningCommand : public MVFlipCommand {
public:
    MVDeleteTabTuningCommand(MVScore* score, MVStave* stave, const char* name);
    ~MVDeleteTabTuningCommand() override;
    const char* GetName() const override { return "Delete Tab Tuning"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandRefreshPartsDialog(view); }
    void Flip() override;

private:
    MVScore* m_score;
    MVStave* m_stave;
    char m_name[260] = {};
    MVStringTuningProps* m_saved = nullptr;
};

class MVSetStaffPlaybackCommand : public MVFlipCommand {
public:
    MVSetStaffPlaybackCommand(MVScore* score, unsigned staveIndex, bool playback);
    const char* GetName() const override { return "Set Staff Playback"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandRefreshPartsDialog(view); }
    void Flip() override;

private:
    MVScore* m_score;
    unsigned m_staveIndex;
    bool m_playback;
};

class MVSetStaveInstrumentCommand : public MVCommand {
public:
    MVSetStaveInstrumentCommand(MVScore* score, MVStave* stave, uint8_t instrument);
    const char* GetName() const override { return "Set Instrument"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVStave* m_stave;
    uint8_t m_instrument;
};

// Octaves 0-9, key 0-14; a value out of range makes a command that
// changes nothing.
class MVSetInstrumentTranspositionCommand : public MVFlipCommand {
public:
    MVSetInstrumentTranspositionCommand(MVScore* score, MVStave* stave, int octaves, bool up, int key);
    const char* GetName() const override { return "Set instrument transposition"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVStave* m_stave;
    int32_t m_octaves;
    bool m_up;
    int32_t m_key;
};

// Built but not run.
MVCommand* MVSetPartNameExecution(MVScore* score, MVPart* part, const char* name, const char* abbreviation);
MVCommand* MVSetStaveNameExecution(MVScore* score, MVStave* stave, const char* name);
MVCommand* MVDeletePartExecution(MVScore* score, MVPart* part);
MVCommand* MVDeleteStaveExecution(MVScore* score, MVStave* stave);
MVCommand* MVRenameTabTuningExecution(MVScore* score, MVStave* stave, const MVStringTuningPreset* preset,
                                      const char* name);
MVCommand* MVDeleteTabTuningExecution(MVScore* score, MVStave* stave, const char* name);
