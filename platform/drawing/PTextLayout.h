#pragma once

#include <cstdint>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

class PFont;
class PPath;

// The platform's text system in one object: the text with its attributes
// (applied to the whole text), a container (a rectangle the lines are
// broken into) and the layout of the lines. Lines stack from the top of the
// container; a line that does not fit wholly into the container's height is
// not laid out, nor is anything after it.
//
// Units are points of the font, which are the units of whatever space the
// text is drawn in. A layout is used by one thread at a time.

enum class PTextAlignment : int {
    Left = 0,
    Center = 1,
    Right = 2,
    // Left for left-to-right paragraphs, right for right-to-left ones.
    Natural = 3,
};

// As a paragraph's mode: how every line breaks. As the container's mode:
// how the last line that fits ends when text is left over (only the
// truncating modes change anything there).
enum class PLineBreakMode : int {
    WordWrapping = 0,  // at words; a word longer than a line at characters
    CharWrapping = 1,
    Clipping = 2,        // one line per paragraph, cut by the container
    TruncatingHead = 3,  // one line per paragraph, "…" for what is left out
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

// Container sides at or beyond this, or not finite, are unbounded.
constexpr double PTextLayoutUnbounded = 1.0e30;

class PTextLayout : public PObject {
public:
    struct Impl;
    PTextLayout();
    Impl* GetImpl() const { return m_impl; }

protected:
    ~PTextLayout() override;

private:
    Impl* m_impl;
};

// A new layout: empty text, the system font of 12 points, black, natural
// alignment, word wrapping, an unbounded container.
PTextLayout* PTextLayoutCreate();
void PTextLayoutRelease(const PTextLayout* layout);

// Replaces the text and resets its attributes (font, colour, decorations,
// outline, alignment and the paragraph's mode) to those of a new layout;
// the container keeps its size and mode. Ill-formed UTF-8 is read with
// U+FFFD for each bad sequence.
void PTextLayoutSetText(PTextLayout* layout, const char* text, uint64_t length);
// The text as laid out (well-formed UTF-8).
const char* PTextLayoutGetText(const PTextLayout* layout);  // ""
uint64_t PTextLayoutGetCharacterCount(const PTextLayout* layout);

// Null gives the default font. The layout holds a reference.
void PTextLayoutSetFont(PTextLayout* layout, PFont* font);
PFont* PTextLayoutGetFont(const PTextLayout* layout);  // not retained; the default font
void PTextLayoutSetForegroundColor(PTextLayout* layout, PColor colour);
void PTextLayoutSetUnderline(PTextLayout* layout, bool underline);
void PTextLayoutSetStrikethrough(PTextLayout* layout, bool strikethrough);
// An outline of the colour; width in percent of the point size. A negative
// width strokes and fills, a positive one only strokes, 0 only fills.
void PTextLayoutSetStroke(PTextLayout* layout, bool on, PColor colour, double width);
void PTextLayoutSetAlignment(PTextLayout* layout, PTextAlignment alignment);
void PTextLayoutSetParagraphLineBreakMode(PTextLayout* layout, PLineBreakMode mode);

void PTextLayoutSetContainerSize(PTextLayout* layout, PSize size);
PSize PTextLayoutGetContainerSize(const PTextLayout* layout);
void PTextLayoutSetContainerLineBreakMode(PTextLayout* layout, PLineBreakMode mode);
PLineBreakMode PTextLayoutGetContainerLineBreakMode(const PTextLayout* layout);

// The box of the laid-out lines relative to the container's origin; zero
// for no text or a font of size 0.
PRect PTextLayoutGetUsedRect(PTextLayout* layout);
uint64_t PTextLayoutGetLineCount(PTextLayout* layout);

// Glyphs in text order. The location is where the glyph sits in its line:
// x from the line's left end, y the baseline from the line's top. A glyph
// whose line did not fit is at (0, 0) and the call answers false.
uint64_t PTextLayoutGetGlyphCount(PTextLayout* layout);
bool PTextLayoutGetGlyph(PTextLayout* layout, uint64_t index, uint64_t* characterIndex,
                         PPoint* location);

// Draws the lines with the container's top-left corner at origin, in the
// context's user space taken as y down.
void PTextLayoutDraw(PTextLayout* layout, PGC* gc, PPoint origin);
// The outlines of the glyphs placed as PTextLayoutDraw places them, or of
// the underline and strike-out bars; the caller releases the path. Null
// when there is nothing to outline.
PPath* PTextLayoutCreateGlyphPath(PTextLayout* layout, PPoint origin);
PPath* PTextLayoutCreateDecorationPath(PTextLayout* layout, PPoint origin);

// Frees what the lines hold of the text engine, keeping the measured size;
// for layouts that live longer than the thread that used them last.
void PTextLayoutDiscardLines(PTextLayout* layout);

// The size of the text in the font, one line per paragraph.
PSize PTextMeasureLine(PFont* font, const char* text, uint64_t length);

bool PTextIsValidUTF8(const char* text, uint64_t length);
// Unicode's letters (general categories L*).
bool PTextIsLetter(uint32_t codePoint);
