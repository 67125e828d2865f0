#pragma once

// The texts of a score: the title and the other score texts, the free
// texts of cells (create, edit, move, delete), and the watermark.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LDrawTextFormat.h"

class MVCell;
class MVScore;

// The title's string, font and colour exchanged with the stored ones.
class MVSetTitleCommand : public MVCommand {
public:
    MVSetTitleCommand(MVScore* score, const char* text, const LFontAttributes& font, const LGuiColor& colour);
    const char* GetName() const override { return "Set Title"; }
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

private:
    void Flip();

    MVScore* m_score;
    LStringLongTemplate<char> m_string;
    LFontAttributes m_font;
    LGuiColor m_colour;
};

// A score text of the title area; a type outside 0-3 changes nothing.
class MVSetScoreTextCommand : public MVFlipCommand {
public:
    MVSetScoreTextCommand(MVScore& score, MVTextType type, const char* text, const LFontAttributes& font,
                          const LGuiColor& colour);
    const char* GetName() const override { return "Set score text"; }
    void Flip() override;

private:
    MVScore& m_score;
    MVTextType m_type;
    LStringLongTemplate<char> m_string;
    LFontAttributes m_font;
    LGuiColor m_colour;
};

// A cell text the text tool has put into its cell: undo takes it out and
// holds it.
class MVCreateTextCommand : public MVCommand {
public:
    MVCreateTextCommand(MVScore* score, MVCell* cell, MVCellText* text);
    ~MVCreateTextCommand() override;
    const char* GetName() const override { return "Create Text"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVCell* m_cell;
    MVCellText* m_text;
    // The text while it is out of the score.
    MVCellText* m_held = nullptr;
};

// For a text already in its cell, recorded as a change made; null for a
// null text or one in no cell.
MVCommand* MVCreateTextUndo(MVScore* score, MVCellText* text);

class MVDeleteTextCommand : public MVCommand {
public:
    MVDeleteTextCommand(MVScore* score, MVCell* cell, MVCellText* text);
    ~MVDeleteTextCommand() override;
    const char* GetName() const override { return "Delete Text"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVCell* m_cell;
    MVCellText* m_text;
    MVCellText* m_held = nullptr;
    // Where the text stood in its cell's list, so that undo puts it back
    // among the cell's other texts in the same order.
    uint64_t m_place = 0;
};

// Null for a null text or one in no cell.
MVCommand* MVDeleteTextExecution(MVScore* score, MVCellText* text);

// A cell text's string, font and colour exchanged with the stored ones.
class MVSetTextCommand : public MVCommand {
public:
    MVSetTextCommand(MVScore* score, MVCellText* text, const char* string, const LFontAttributes& font,
                     const LGuiColor& colour);
    const char* GetName() const override { return "Set Text"; }
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

private:
    void Flip();

    MVScore* m_score;
    MVCellText* m_text;
    LStringLongTemplate<char> m_string;
    LFontAttributes m_font;
    LGuiColor m_colour;
};

// A text the move tool has dragged: built with the cell and the binding
// it had before, recorded as a change made. Each exchange swaps the
// binding and, when the cells differ, moves the text into the other cell.
class MVMoveTextCommand : public MVCommand {
public:
    MVMoveTextCommand(MVScore* score, MVCellText* text, MVCell* formerCell, const MVCellBinding& formerBinding);
    const char* GetName() const override { return "Move Text"; }
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

private:
    void Flip();

    MVScore* m_score;
    // The cell the text belongs in after the next exchange.
    MVCell* m_cell;
    MVCellText* m_text;
    MVCellBinding m_binding;
    // Its place in that cell's list (the head when not known).
    uint64_t m_place = 0;
};

// The text watermark's settings exchanged field by field where they
// differ.
class MVSetWatermarkTextCommand : public MVFlipCommand {
public:
    MVSetWatermarkTextCommand(MVScore& score, bool enabled, const char* text, const LGuiColor& colour,
                              const LFontAttributes& font, LAlignmentX x, LAlignmentY y, uint32_t opacity,
                              bool diagonal);
    const char* GetName() const override { return "Set Watermark Text Option"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandWatermarkChanged(view); }
    void Flip() override;

private:
    MVScore& m_score;
    bool m_enabled;
    char m_text[260] = {};
    LGuiColor m_colour;
    LFontAttributes m_font;
    int32_t m_alignmentX;
    int32_t m_alignmentY;
    int32_t m_opacity;
    bool m_diagonal;
};

// The image watermark's settings; a change of the enabled flag, the path
// or the opacity drops the cached rendering.
class MVSetWatermarkImageCommand : public MVFlipCommand {
public:
    MVSetWatermarkImageCommand(MVScore& score, bool enabled, const char* path, LAlignmentX x, LAlignmentY y,
                               uint32_t opacity, uint32_t resize);
    const char* GetName() const override { return "Set Watermark Image Option"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandWatermarkChanged(view); }
    void Flip() override;

private:
    MVScore& m_score;
    bool m_enabled;
    char m_path[260] = {};
    int32_t m_alignmentX;
    int32_t m_alignmentY;
    int32_t m_opacity;
    int32_t m_resize;
};

// Whether the editor shows the watermark too.
class MVSetWatermarkDisplayCommand : public MVFlipCommand {
public:
    MVSetWatermarkDisplayCommand(MVScore& score, bool display) : m_score(score), m_display(display) {}
    const char* GetName() const override { return "Set watermark display"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandWatermarkChanged(view); }
    void Flip() override;

private:
    MVScore& m_score;
    bool m_display;
};

// The complete new settings; null for an alignment outside 0-2 or a
// percentage above 100, which the drawing could not honour.
MVCommand* MVSetImageWatermarkExecution(MVScore& score, bool enabled, const char* path, LAlignmentX x,
                                        LAlignmentY y, uint32_t opacity, uint32_t resize);
MVCommand* MVSetTextWatermarkExecution(MVScore& score, bool enabled, const char* text, const LGuiColor& colour,
                                       const LFontAttributes& font, LAlignmentX x, LAlignmentY y, uint32_t opacity,
                                       bool diagonal);

// An installed family has exactly this name (case-sensitive).
bool MVIsFontInstalled(const LFontAttributes& font);
