#pragma once

// Page and layout settings: page size and arrangement, stave height and
// spacings, one stave's extra space in one system, system margins, the
// display of measure and page numbers, the repetition of labels, clefs,
// keys and times on later systems, hiding empty staves, measure-number
// offsets, note positions of a bar, even bar widths, removing every system
// and page break, rescaling to the page and bringing marks beyond the page
// back to their anchors.
//
// A command made with a value the score cannot take (a stave height below
// the 0.1 mm a score file may have, a mode or repetition outside its
// table, a length that is no number or past 10 m) changes nothing, so that
// nothing downstream indexes out of range or divides by zero.
//
// The stave height (set or rescaled), the page size and the even bar
// widths hold the bars (widths, note places, cell layouts) of the state
// they left: the layout squeezes bars that no longer fit their system,
// moving notes and marks, and undo puts them back exactly.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/commands/MVNotePlaces.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LPaperSize.h"
#include "library/core/LVector.h"

class MVBar;
class MVCell;
class MVCellMark;
class MVNote;
class MVScore;
class MVSystem;
struct MVAutoFormatBarData;

// Every bar's cell layouts, body width and note places, put back exactly.
class MVPageBarLayouts {
public:
    MVPageBarLayouts() = default;
    MVPageBarLayouts(const MVPageBarLayouts&) = delete;
    MVPageBarLayouts& operator=(const MVPageBarLayouts&) = delete;
    ~MVPageBarLayouts() { Free(); }

    void Capture(const MVScore& score);
    void Restore(MVScore& score) const;
    bool IsEmpty() const { return m_bars.IsEmpty(); }
    void Free();
    // Takes the other's records; the other is left empty.
    void Take(MVPageBarLayouts& other);

private:
    // Owned.
    LVector<MVAutoFormatBarData*> m_bars;
    LVector<MVNotePlace> m_places;
};

class MVSetPageSizeCommand : public MVFlipCommand {
public:
    MVSetPageSizeCommand(MVScore* score, LPaperSizeID id, float width, float height);
    const char* GetName() const override { return "Set Page Size"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, false); }
    void Flip() override;

private:
    MVScore* m_score;
    LPaperSizeID m_id;
    float m_width;
    float m_height;
    bool m_valid;
    // The layout the other page size had; empty before the first flip.
    MVPageBarLayouts m_layouts;
};

class MVSetPageAlignmentCommand : public MVFlipCommand {
public:
    MVSetPageAlignmentCommand(MVScore* score, MVPageAlignmentType alignment);
    const char* GetName() const override { return "Set Page Arrangement"; }
    // The arrangement moves every page: the view is kept on them.
    void NotifyEditor(MVEditorView* view) override;
    void Flip() override;

private:
    MVScore* m_score;
    MVPageAlignmentType m_alignment;
    bool m_valid;
};

// The stave height and the two spacings reach every stave: they set the
// parts-changed flag.
class MVSetStaveHeightCommand : public MVFlipCommand {
public:
    MVSetStaveHeightCommand(MVScore* score, float height);
    const char* GetName() const override { return "Set Stave Height"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, false); }
    void Flip() override;

private:
    MVScore* m_score;
    float m_height;
    bool m_valid;
    // The bars the other height had, once it was laid out.
    MVPageBarLayouts m_layouts;
};

class MVSetSystemSpacingCommand : public MVFlipCommand {
public:
    MVSetSystemSpacingCommand(MVScore* score, float spacing);
    const char* GetName() const override { return "Set System Spacing"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, false); }
    void Flip() override;

private:
    MVScore* m_score;
    float m_spacing;
    bool m_valid;
};

class MVSetStaveSpacingGlobalCommand : public MVFlipCommand {
public:
    MVSetStaveSpacingGlobalCommand(MVScore* score, float spacing);
    const char* GetName() const override { return "Set global staff sapcing"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, false); }
    void Flip() override;

private:
    MVScore* m_score;
    float m_spacing;
    bool m_valid;
};

// The extra room (millimetres) above one stave in one system.
class MVSetStaveExtraSpaceCommand : public MVFlipCommand {
public:
    MVSetStaveExtraSpaceCommand(MVScore* score, MVSystem* system, uint32_t staveIndex, float value);
    const char* GetName() const override { return "Set Stave Extra Space"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVSystem* m_system;
    uint32_t m_stave;
    float m_value;
    bool m_valid;
};

// The left and right margin of the system that a cell's bar opens. The
// cell is kept rather than the system: cells outlive every layout.
class MVCellSpacingCommand : public MVFlipCommand {
public:
    MVCellSpacingCommand(MVScore* score, MVCell* cell, float left, float right);
    const char* GetName() const override { return "Cell Spacing"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVCell* m_cell;
    float m_left;
    float m_right;
    bool m_valid;
};

// 0 none, 1 the first measure of each system, 2 every measure.
class MVSetMeasureNumberDisplayModeCommand : public MVFlipCommand {
public:
    MVSetMeasureNumberDisplayModeCommand(MVScore* score, int32_t mode);
    const char* GetName() const override { return "Set measure number display mode"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, false); }
    void Flip() override;

private:
    MVScore* m_score;
    int32_t m_mode;
    bool m_valid;
};

// 0 none, 1 odd pages, 2 even pages, 3 every page.
class MVSetPageNumberModeCommand : public MVFlipCommand {
public:
    MVSetPageNumberModeCommand(MVScore* score, int32_t mode);
    const char* GetName() const override { return "Set page number mode"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, false); }
    void Flip() override;

private:
    MVScore* m_score;
    int32_t m_mode;
    bool m_valid;
};

// One of the repetition settings (MVRepetition, 0-3).
class MVSetRepetitionCommand : public MVFlipCommand {
public:
    void Flip() override;
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, false); }

protected:
    MVSetRepetitionCommand(MVScore* score, int32_t MVScore::*setting, int32_t value);

private:
    MVScore* m_score;
    int32_t MVScore::*m_setting;
    int32_t m_value;
    bool m_valid;
};

class MVSetPartLabelRepetitionCommand : public MVSetRepetitionCommand {
public:
    MVSetPartLabelRepetitionCommand(MVScore* score, int32_t value);
    const char* GetName() const override { return "Set Part Label Repetition"; }
};

class MVSetPartFullLabelRepetitionCommand : public MVSetRepetitionCommand {
public:
    MVSetPartFullLabelRepetitionCommand(MVScore* score, int32_t value);
    const char* GetName() const override { return "Set Part Full Label Repetition"; }
};

class MVSetClefRepetitionCommand : public MVSetRepetitionCommand {
public:
    MVSetClefRepetitionCommand(MVScore* score, int32_t value);
    const char* GetName() const override { return "Set Clef Repetition"; }
};

class MVSetKeyRepetitionCommand : public MVSetRepetitionCommand {
public:
    MVSetKeyRepetitionCommand(MVScore* score, int32_t value);
    const char* GetName() const override { return "Set Key Signature Repetition"; }
};

class MVSetTimeRepetitionCommand : public MVSetRepetitionCommand {
public:
    MVSetTimeRepetitionCommand(MVScore* score, int32_t value);
    const char* GetName() const override { return "Set Time Signature Repetition"; }
};

// Hides (or shows) the empty staves of a run of systems, or one stave of
// them (staveIndex kMVIndexNone: every empty stave; with a single stave in
// the score that form does nothing). The first flip applies the change;
// every later one exchanges the flags it touched with the ones kept, so
// that undo gives back exactly the staves that were hidden before.
class MVHideEmptyStaveCommand : public MVFlipCommand {
public:
    MVHideEmptyStaveCommand(MVScore* score, uint32_t firstSystem, uint32_t systemCount, bool hide,
                            uint32_t staveIndex);
    const char* GetName() const override { return "Hide empty stave"; }
    void Flip() override;

private:
    struct Saved {
        MVSystem* system = nullptr;
        uint32_t stave = 0;
        bool hidden = false;
    };

    MVScore* m_score;
    uint32_t m_first;
    uint32_t m_count;
    bool m_hide;
    uint32_t m_stave;
    bool m_applied = false;
    LVector<Saved> m_saved;
};

// The offset (stave heights) of a bar's measure number from its place.
class MVMoveMeasureNumberCommand : public MVFlipCommand {
public:
    MVMoveMeasureNumberCommand(MVScore* score, MVBar* bar, float x, float y);
    const char* GetName() const override { return "Move measure number"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBar* m_bar;
    float m_x;
    float m_y;
};

// Notes to given bar positions (stave heights).
class MVLayoutNotesCommand : public MVFlipCommand {
public:
    // The arrays are copied.
    MVLayoutNotesCommand(MVScore* score, MVNote* const* notes, uint32_t count, const float* positions);
    const char* GetName() const override { return "Layout Notes"; }
    void Flip() override;

private:
    MVScore* m_score;
    LArray<MVNote*> m_notes;
    LArray<float> m_positions;
    uint32_t m_count = 0;
};

// Even bar widths for a number of bars per system, each bar re-spaced
// with its free marks kept at their places among the notes.
void MVRespaceBarsEvenly(MVScore& score, uint32_t barsPerSystem);

class MVAutoLayoutCommand : public MVFlipCommand {
public:
    MVAutoLayoutCommand(MVScore* score, uint32_t barsPerSystem);
    const char* GetName() const override { return "Tidy Bar Width"; }
    void Flip() override;

private:
    void Respace();

    MVScore* m_score;
    uint32_t m_barsPerSystem;
    MVPageBarLayouts m_layouts;
};

// Every bar's system or page break removed.
class MVFreeFlowCommand : public MVCommand {
public:
    // saved: one entry per bar of the score, owned from here on.
    MVFreeFlowCommand(MVScore* score, int32_t* saved, uint32_t count);
    ~MVFreeFlowCommand() override;
    const char* GetName() const override { return "Free Flow Score"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    int32_t* m_saved;
    uint32_t m_count;
};

// Null when memory ran out.
MVCommand* MVFreeFlowExecution(MVScore& score);

// The stave height at which the widest bar fits its system.
class MVRescaleScoreCommand : public MVFlipCommand {
public:
    explicit MVRescaleScoreCommand(MVScore* score);
    const char* GetName() const override { return "Rescale Score"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandPageChanged(view, false); }
    void Flip() override;
    // -1 when every bar fits already.
    float GetStaveHeight() const { return m_height; }

private:
    MVScore* m_score;
    float m_height = -1.0f;
    MVPageBarLayouts m_layouts;
};

// Null when every bar fits.
MVCommand* MVRescaleScoreCheckViableExecution(MVScore& score);

// Tempo changes, dynamics, cell texts and chord symbols that stand left
// of their page or beyond its right edge go back onto their anchors (their
// horizontal offset becomes 0).
class MVMoveOffPageAttachmentsCommand : public MVFlipCommand {
public:
    explicit MVMoveOffPageAttachmentsCommand(MVScore* score);
    const char* GetName() const override { return "Move attachments on page"; }
    void Flip() override;
    bool IsViable() const;

    struct Record {
        MVCellMark* mark = nullptr;
        MVCellBinding binding;
    };
    const LVector<Record>& GetTempoChanges() const { return m_tempos; }
    const LVector<Record>& GetDynamics() const { return m_dynamics; }
    const LVector<Record>& GetCellTexts() const { return m_texts; }
    const LVector<Record>& GetChords() const { return m_chords; }

private:
    void CheckOffPageAttachment();

    MVScore* m_score;
    LVector<Record> m_tempos;
    LVector<Record> m_dynamics;
    LVector<Record> m_texts;
    LVector<Record> m_chords;
};

// Null when no mark lies beyond its page.
MVCommand* MVMoveOffPageAttachmentsExecution(MVScore& score);

// The page-size change of the score settings: the page size, then free
// flow, then the rescale and the move of marks back onto the page when
// they have something to do. Each step is made at once and the score laid
// out before the next looks at it; the group comes back done, for the
// stack to record (nothing to execute again). Null when the size is one
// the score cannot take or memory ran out.
MVGroupCommand* MVSetPageSizeGroup(MVScore& score, LPaperSizeID id, float width, float height);
