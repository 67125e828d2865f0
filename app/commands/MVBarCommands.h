#pragma once

// The bar structure of a score: appending a bar, splitting a bar in two and
// joining two bars again, resizing two neighbouring bars, moving a bar to
// the neighbouring system, and the bar-level settings (body width, bar-line
// types, repeat marker, layout control).

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVBar;
class MVCell;
class MVGuitarLine;
class MVHandbellMark;
class MVScore;
class MVSimile;
class MVVibrato;
struct MVCellLayout;

// A bar after the last one, with the last bar's signatures and end bar
// line; an empty score's first bar gets the end bar line.
class MVAppendBarCommand : public MVCommand {
public:
    // With foldExtraWidth the last bar's extra width becomes part of its
    // body at once (not undone).
    MVAppendBarCommand(MVScore* score, float bodyWidth, bool foldExtraWidth);
    ~MVAppendBarCommand() override;
    const char* GetName() const override { return "Append Measure"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVBar* m_bar = nullptr;
    bool m_owned = false;
};

// A mark a join took into the first bar, with the ends it moved.
template <class T>
struct MVJoinedRangeMark {
    T* mark = nullptr;
    bool start = false;
    bool end = false;
};

// Splits a bar at a position of its body; its Undo joins the halves again.
class MVInsertBarLineCommand : public MVCommand {
public:
    // For joining: second is the bar after first, to be taken back into
    // first by Undo.
    MVInsertBarLineCommand(MVScore* score, MVBar* first, MVBar* second);
    // For splitting bar at position with the bar line type between the
    // halves; built by MVInsertBarLineExecution.
    MVInsertBarLineCommand(MVScore* score, MVBar* bar, MVBarLineType type, float position);
    ~MVInsertBarLineCommand() override;
    const char* GetName() const override { return "Insert Bar Line"; }
    void Execute() override;
    void Undo() override;

    MVBar* GetNewBar() const { return m_newBar; }

private:
    void FreeVoltas();
    void MoveCellForward(MVCell& from, MVCell& to);
    void MoveCellBack(MVCell& from, MVCell& to);

    MVScore* m_score;
    MVBar* m_bar;
    MVBar* m_newBar = nullptr;
    bool m_owned = false;
    MVBarLineType m_barLine;
    bool m_exchanged = false;
    float m_split;
    float m_body = 0;
    float m_extra = 0;
    MVBarLineRepeat m_marker = MVBarRepeatNone;
    float m_markerX = 0;
    LList<MVVoltaAttachment> m_voltas;
    // Not owned: what the last join took in that a split does not move.
    LVector<MVJoinedRangeMark<MVGuitarLine>> m_joinedGuitarLines;
    LVector<MVJoinedRangeMark<MVVibrato>> m_joinedVibratos;
    LVector<MVHandbellMark*> m_joinedBells;
    // Owned while detached: the similes that started in the bar a join
    // removed, with their staves.
    struct HeldSimile {
        MVSimile* simile = nullptr;
        uint32_t stave = 0;
    };
    LVector<HeldSimile> m_similes;
};

// Null without score or bar, for a position that is no number, or a bar
// line type out of range.
MVInsertBarLineCommand* MVInsertBarLineExecution(MVScore* score, MVBar* bar, MVBarLineType type, float position);

// Joins a bar with the next one: the split of the pair, run backwards.
class MVDeleteBarLineCommand : public MVCommand {
public:
    // Takes the inner command.
    explicit MVDeleteBarLineCommand(MVInsertBarLineCommand* inner) : m_inner(inner) {}
    ~MVDeleteBarLineCommand() override { delete m_inner; }
    const char* GetName() const override { return "Delete Bar Line"; }
    void Execute() override
    {
        if (m_inner)
            m_inner->Undo();
    }
    void Undo() override
    {
        if (m_inner)
            m_inner->Execute();
    }

private:
    MVInsertBarLineCommand* m_inner;
};

// Null without score or bar, or for the last bar.
MVDeleteBarLineCommand* MVDeleteBarLineExecution(MVScore* score, MVBar* bar);

// Two bars take new body widths and cell layouts, with the marker
// positions; the command keeps the other ones.
class MVResizeBarCommand : public MVFlipCommand {
public:
    // layoutsA and layoutsB (made with new[], one element per cell of
    // their bar, or null to keep the cells as they are) are taken over.
    MVResizeBarCommand(MVScore* score, MVBar* barA, float widthA, MVCellLayout* layoutsA, MVBar* barB, float widthB,
                       MVCellLayout* layoutsB, float markerA, float markerB);
    ~MVResizeBarCommand() override;
    const char* GetName() const override { return "Resize Measure"; }
    void Flip() override;

private:
    struct Side {
        MVBar* bar = nullptr;
        float width = 0;
        float marker = 0;
        // Owned, count elements.
        MVCellLayout* layouts = nullptr;
        uint32_t count = 0;
    };
    void FlipSide(Side& side);

    MVScore* m_score;
    Side m_sides[2];
};

// Moves a bar to the next system (down) or the previous one by making room
// there: the bars of that system give up body width.
class MVMoveBarCommand : public MVCommand {
public:
    MVMoveBarCommand(MVScore* score, MVBar* bar, bool down);
    ~MVMoveBarCommand() override;
    const char* GetName() const override { return "Move Measure"; }
    void Execute() override;
    void Undo() override;

private:
    struct Record {
        MVBar* bar = nullptr;
        float body = 0;
        float extra = 0;
        // Owned; null when the cells were not re-spaced.
        MVCellLayout* layouts = nullptr;
        uint32_t layoutCount = 0;
    };
    void FreeRecords();
    bool AddRecord(MVBar* bar, bool capture);

    MVScore* m_score;
    MVBar* m_bar;
    bool m_down;
    LVector<Record> m_records;
};

class MVSetBarBodyWidthCommand : public MVFlipCommand {
public:
    MVSetBarBodyWidthCommand(MVScore* score, MVBar* bar, float width) : m_score(score), m_bar(bar), m_width(width) {}
    const char* GetName() const override { return "Set bar body width"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBar* m_bar;
    float m_width;
};

// The bar line at the bar's start (start set) or at its end.
class MVSetBarLineTypeCommand : public MVFlipCommand {
public:
    MVSetBarLineTypeCommand(MVScore* score, MVBar* bar, MVBarLineType type, bool start)
        : m_score(score), m_bar(bar), m_type(type), m_start(start)
    {
    }
    const char* GetName() const override { return "Set Bar Line Type"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBar* m_bar;
    MVBarLineType m_type;
    bool m_start;
};

class MVSetBarLineRepeatCommand : public MVFlipCommand {
public:
    MVSetBarLineRepeatCommand(MVScore* score, MVBar* bar, MVBarLineRepeat marker, float position)
        : m_score(score), m_bar(bar), m_marker(marker), m_position(position)
    {
    }
    const char* GetName() const override { return "Set Bar Line Repeat"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBar* m_bar;
    MVBarLineRepeat m_marker;
    float m_position;
};

// Requesting the control a bar has switches it off; a page break and the
// second system-breaking kind combine.
class MVSetBarLayoutControlCommand : public MVCommand {
public:
    MVSetBarLayoutControlCommand(MVScore* score, MVBar* bar, int32_t requested)
        : m_score(score), m_bar(bar), m_requested(requested)
    {
    }
    const char* GetName() const override { return "SetBarLayoutControl"; }
    void Execute() override;
    void Undo() override;

    // The control a bar with current gets when requested is asked for.
    static int32_t Combine(int32_t current, int32_t requested);

private:
    MVScore* m_score;
    MVBar* m_bar;
    int32_t m_requested;
    int32_t m_saved = 0;
};
