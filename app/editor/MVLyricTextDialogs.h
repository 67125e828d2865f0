#pragma once

// The cell-text and lyric-text dialogs as records: the editor fills them
// from the object, a presenter shows them and leaves the user's text, font
// and colour in them. Without a presenter a dialog counts as cancelled.

#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/graphics/LGuiBrush.h"

class MVCellText;
class MVEditorPresenter;
class MVEditorView;
class MVLyric;
class MVPickable;
class MVScore;

struct MVCellTextDialog {
    static constexpr int kWidth = 200, kHeight = 200;
    MVPickable* node = nullptr; // the focused node the dialog opens over
    MVScore* score = nullptr;
    const MVCellText* source = nullptr;
    // Repainted with each preview; null: the scene is updated only.
    MVEditorView* view = nullptr;
    LStringLongTemplate<char> text;
    LFontAttributes font;
    LGuiColor colour;
    // Filled from source, then shown; true on OK.
    bool Open(MVEditorPresenter* presenter);
};

struct MVLyricTextDialog {
    static constexpr int kWidth = 200, kHeight = 200;
    MVPickable* node = nullptr;
    MVScore* score = nullptr;
    const MVLyric* source = nullptr;
    LStringLongTemplate<char> text;
    // The lyric's effective style.
    LFontAttributes font;
    LGuiColor colour;
    bool Open(MVEditorPresenter* presenter);
};

// Face name, size and second factor within float precision, size unit and
// style bits.
bool MVSameFont(const LFontAttributes& a, const LFontAttributes& b);
bool MVSameColour(const LGuiColor& a, const LGuiColor& b);
// The font to give a verse line that asks for wanted while it draws with
// current: a changed font without a family names the family an empty name
// draws with, since a line font without a family is no font of its own.
LFontAttributes MVLyricLineFont(const LFontAttributes& wanted, const LFontAttributes& current);
