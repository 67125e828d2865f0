#pragma once

// The command factories of the editor's title, chord and margin actions;
// each returns null when it has nothing to act on.

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGuiBrush.h"

class MVScore;
class MVCell;
class MVChord;

// For the cell of the same staff in the first bar of the cell's system.
MVCommand* MVCellSpacingExecution(MVScore* score, MVCell* cell, float left, float right);
MVCommand* MVSetTitleExecution(MVScore* score, const char* text, const LFontAttributes& font, const LGuiColor& colour);
MVCommand* MVSetScoreTextExecution(MVScore& score, MVTextType type, const char* text, const LFontAttributes& font,
                                   const LGuiColor& colour);
MVCommand* MVSetDefaultChordNameStyleExecution(MVScore& score, const LFontAttributes& font, const LGuiColor& colour);
MVCommand* MVSetChordNameStyleExecution(MVScore& score, MVChord& chord, const LFontAttributes& font,
                                        const LGuiColor& colour);
