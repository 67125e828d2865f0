/*
 * Lays out, draws and edits UTF-8 text over several lines, with indexes and lengths counted in
 * bytes. After an edit MeasureTextBlocks cuts the text into measured word blocks, LayoutWordBlocks
 * places them on lines for a width, and the caret, the selection rectangles, hit testing and
 * painting all read those lines. Typed, pasted and deleted text passes through InsertText and
 * RemoveText, which wrap the change in an operation, apply it and file it on the undo stack. An
 * applied operation reports back to EvOperationComplete, which measures again and moves the caret.
 * Undo and Redo suspend that per-operation work and do it once in ResumeLayout. Keep the order
 * text, word blocks, lines, then caret and selection, since each step is computed from the one
 * before.
 */
#include "library/views/LViewEditMultiline.h"

#include <cmath>
#include <cstring>

#include "library/core/LMemory.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/windows/LClipboard.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PGC.h"

namespace {

// Seconds between two toggles of the caret; MoveCaret starts the wait again, so the caret stays
// visible while it is being moved.
constexpr double kLViewEditMultilineBlinkSeconds = 0.53;
// Widths closer than this count as equal in LayoutWordBlocks, which then keeps the lines it has.
constexpr float kLViewEditMultilineWidthEpsilon = 1.1920929e-7f;

using LViewEditMultilineBox = LBoundingBox2T<float>;

// Puts the four edges on whole pixels. UpdateCaretRect uses it so that the one-pixel caret bar is
// not spread over two pixel columns.
LViewEditMultilineBox LViewEditMultilineRound(const LViewEditMultilineBox& b)
{
    return LViewEditMultilineBox{std::round(b.left), std::round(b.top), std::round(b.right), std::round(b.bottom)};
}

// Space and the control characters below it are blank. The parameter is unsigned, so bytes of
// multi-byte characters, 0x80 and up, count as word characters.
bool LViewEditMultilineBlank(unsigned char c)
{
    return c < 0x21;
}

} // namespace

// Number of bytes in a UTF-8 sequence, judged by its first byte alone. A stray continuation byte,
// 0x80 to 0xbf, counts as one, so a walk through malformed text still advances with each step. The
// five and six byte forms are accepted as well.
uint64_t LViewEditMultilineCharLength(unsigned char lead)
{
    if (lead < 0xc0)
        return 1;
    if (lead < 0xe0)
        return 2;
    if (lead < 0xf0)
        return 3;
    if (lead < 0xf8)
        return 4;
    if (lead < 0xfc)
        return 5;
    return 6;
}

// Index of the character after the one at index, or length at the end. With the bytes 61 c3 a9,
// index 1 holds the lead byte c3, so the result is 3.
uint64_t LViewEditMultilineNextIndex(const char* text, uint64_t length, uint64_t index)
{
    if (index >= length)
        return length;
    const uint64_t next = index + LViewEditMultilineCharLength(static_cast<unsigned char>(text[index]));
    // A truncated sequence at the end never steps past the text.
    return next < length ? next : length;
}

// Index of the character before index: one byte back, then on over continuation bytes, which have
// the form 10xxxxxx. With the bytes 61 c3 a9, index 3 goes to 2, finds a9 and stops at 1. There is
// no length parameter, so index must not lie past the end of the text.
uint64_t LViewEditMultilinePreviousIndex(const char* text, uint64_t index)
{
    if (index == 0)
        return 0;
    --index;
    while (index > 0 && (static_cast<unsigned char>(text[index]) & 0xc0) == 0x80)
        --index;
    return index;
}

// --- Records ---

void LViewEditMultilineWordBlock::GetWordBlocksFromText(const char* text, LVector<LViewEditMultilineWordBlock>& list)
{
    // Cuts the text into blocks that follow each other without gaps: runs of word characters, runs
    // of blanks, single tabs and line breaks. "ab  c\r\n" becomes ab at 0 with 2 bytes, the blanks
    // at 2 with 2, c at 4 with 1 and the break at 5 with 2. The list is emptied first, so null or
    // empty text leaves it empty.
    list = LVector<LViewEditMultilineWordBlock>();
    if (!text || !*text)
        return;
    const uint64_t length = std::strlen(text);
    uint64_t runStart = 0;
    bool runOpen = false, runBlank = false;
    // Ends the open run at end and stores it. With no run open it adds nothing, so it can be
    // called before every tab and break and once more after the loop.
    auto closeRun = [&](uint64_t end) {
        if (runOpen && end > runStart) {
            LViewEditMultilineWordBlock block;
            block.start = runStart;
            block.length = end - runStart;
            list.Add(block);
        }
        runOpen = false;
    };
    uint64_t i = 0;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0x09 || c == 0x0a || c == 0x0d) {
            closeRun(i);
            LViewEditMultilineWordBlock block;
            block.start = i;
            // Carriage return and line feed together form one break of two bytes; either one alone
            // is a break of one byte. Taken as two blocks the pair would open two lines.
            block.length = (c == 0x0d && i + 1 < length && text[i + 1] == 0x0a) ? 2 : 1;
            block.lineBreak = c != 0x09;
            block.tab = c == 0x09;
            list.Add(block);
            i += block.length;
            continue;
        }
        const bool blank = LViewEditMultilineBlank(c);
        // A change between blank and word characters ends the run, and the next test opens the new
        // one at the same index.
        if (runOpen && blank != runBlank)
            closeRun(i);
        if (!runOpen) {
            runOpen = true;
            runStart = i;
            runBlank = blank;
        }
        // Steps by whole characters, so a block boundary does not fall inside a well-formed
        // multi-byte sequence.
        i = LViewEditMultilineNextIndex(text, length, i);
    }
    closeRun(length);
}

// Appends a block and widens the line's box around it. The box must already hold the line's top
// left corner before the first block comes, as LayoutWordBlocks arranges, because the minimum and
// maximum are taken against the values it has.
void LViewEditMultilineLineLayout::AddLayoutBlock(const LViewEditMultilineBlockLayout& block)
{
    blocks.Add(block);
    box.left = std::fmin(box.left, block.box.left);
    box.top = std::fmin(box.top, block.box.top);
    box.right = std::fmax(box.right, block.box.right);
    box.bottom = std::fmax(box.bottom, block.box.bottom);
    length += block.length;
}

// --- Life ---

template <class P>
LViewEditMultilineTemplate<P>::LViewEditMultilineTemplate(Container& parent, int id) : Base(parent, id)
{
}

// The timer calls back into this object, so it is removed before the object's members are gone.
template <class P>
LViewEditMultilineTemplate<P>::~LViewEditMultilineTemplate()
{
    blinkTimer.Remove();
}

template <class P>
void LViewEditMultilineTemplate<P>::ViewInit()
{
    // The base goes first so that the settings below stand, whatever it does with the format. Top
    // left alignment matches LayoutWordBlocks, which places lines from the margins downwards; the
    // format itself is used for the default text.
    Base::ViewInit();
    selectionColour = LViewColour8(30, 144, 255);
    this->textFormat.alignmentX = kAlignmentXLeft;
    this->textFormat.alignmentY = kAlignmentYTop;
    this->textFormat.wrapping = kTextWrappingWrap;
}

// --- Measuring and layout ---

template <class P>
float LViewEditMultilineTemplate<P>::MeasureBytes(const LPaintSurfaceAdvancedTextMeasurer& measurer, uint64_t from,
                                                  uint64_t to) const
{
    // Width of the bytes from..to in the control's font. An end past the text is pulled back and
    // an empty range measures 0. The range is copied because the measurer is handed a string that
    // stops where the range stops.
    const uint64_t length = GetLength();
    if (to > length)
        to = length;
    if (from >= to)
        return 0;
    const LStringLongTemplate<char> part(text.GetString(), from, to - from);
    return measurer.MeasureTextWidth(part.GetString(), uint64_t(-1));
}

// Rebuilds the word blocks from the text and stores each one's width and height, so that a new
// layout for another width can reuse them. It must run after every change of the text and before
// LayoutWordBlocks. Pointers returned earlier by GetWordBlockForIndex do not survive it.
template <class P>
void LViewEditMultilineTemplate<P>::MeasureTextBlocks()
{
    WordBlock::GetWordBlocksFromText(text.GetString(), wordBlocks);
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    // A line break has no glyph; it is given the width of one character unit, so a selected break
    // shows as a small bar at the end of its line.
    const float breakWidth = float(this->MapCharacterUnitsToPixelsX(1.0f));
    for (WordBlock& block : wordBlocks) {
        const LStringLongTemplate<char> part(text.GetString(), block.start, block.length);
        float width = 0, height = 0;
        // A break alone measures as two lines; it stands on one.
        measurer.MeasureText(width, height, part.GetString(), block.lineBreak ? 0 : uint64_t(-1));
        block.width = block.lineBreak ? breakWidth : width;
        block.height = height;
    }
}

// Places the word blocks on lines no wider than width where possible and recomputes contentBox.
// Returns true when the lines were rebuilt, which tells the caller that caret and selection
// rectangles are out of date. When width equals the width of the current contentBox it returns
// false and leaves the lines as they are.
template <class P>
bool LViewEditMultilineTemplate<P>::LayoutWordBlocks(float width)
{
    if (std::fabs(width - contentBox.GetWidth()) <= kLViewEditMultilineWidthEpsilon)
        return false;
    const float mx = MarginX(), my = MarginY();
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    const float space = measurer.MeasureTextWidth(" ", uint64_t(-1));
    // Tab stops lie five spaces apart, counted from the left margin.
    const float tabStep = 5 * space;
    const char* chars = text.GetString();
    const uint64_t length = GetLength();

    lines = LVector<LineLayout>();
    LineLayout line;
    // The first line starts as an empty box in the margin corner; blocks then extend it to the
    // right and downwards.
    line.box = Box{mx, my, mx, my};
    // Stores the finished line and starts the next one directly under it at the left margin. The
    // bottom is read first because line is overwritten. A line that gets no block afterwards keeps
    // a box without height.
    auto openLine = [&](uint64_t start) {
        const float top = line.box.bottom;
        lines.Add(line);
        line = LineLayout();
        line.box = Box{mx, top, mx, top};
        line.start = start;
    };

    for (const WordBlock& block : wordBlocks) {
        // These are the values before any wrapping. After openLine the position has to be read
        // from line.box again, as the branches below do.
        const float x = line.box.right, y = line.box.top, w = block.width, h = block.height;
        BlockLayout laid;
        laid.start = block.start;
        laid.length = block.length;
        // A break belongs to the line it ends, even where it reaches past the width, and the next
        // line starts at the byte after it. Text ending in a break therefore gets one more line
        // without blocks, where the caret can stand.
        if (block.lineBreak) {
            laid.box = Box{x, y, x + w, y + h};
            line.AddLayoutBlock(laid);
            openLine(block.start + block.length);
            continue;
        }
        if (block.tab) {
            float stop = x;
            if (tabStep > 0) {
                // The next stop right of x. With a margin of 4 and spaces 4 wide the step is 20: x
                // = 30 gives 4 + floor(46 / 20) * 20 = 44. For x = 42 the stop is 44 too, only 2
                // away and less than a space, so the tab goes on to 64.
                stop = mx + std::floor((x + tabStep - mx) / tabStep) * tabStep;
                if (stop - x < space)
                    stop += tabStep;
            }
            // A tab does not wrap; its right edge is held at the width, and the block after it
            // finds no room and moves down.
            laid.box = Box{x, y, std::fmin(stop, width), y + h};
            line.AddLayoutBlock(laid);
            continue;
        }
        if (x + w <= width) {
            laid.box = Box{x, y, x + w, y + h};
            line.AddLayoutBlock(laid);
            continue;
        }
        // A block that would fit on a fresh line moves down whole. One too wide even for that is
        // broken between characters below, starting on the current line.
        if (!line.blocks.IsEmpty() && w < width - mx) {
            openLine(block.start);
            laid.box = Box{mx, line.box.top, mx + w, line.box.top + h};
            line.AddLayoutBlock(laid);
            continue;
        }
        if (block.start >= length)
            continue;
        // Broken between characters: each piece fills its line.
        const uint64_t end = block.start + block.length < length ? block.start + block.length : length;
        // pieceStart is the first byte not yet placed, and pieceWidth is the width from there up
        // to the character last accepted.
        uint64_t pieceStart = block.start;
        float pieceWidth = 0;
        for (uint64_t i = block.start; i < end;) {
            const uint64_t next = LViewEditMultilineNextIndex(chars, length, i);
            const float grown = MeasureBytes(measurer, pieceStart, next);
            // The second half of the test lets one character stand on an empty line even when it
            // is too wide, so the loop gets on at any width. With width 100, margin 4 and
            // characters 10 wide, nine end at 94; the tenth would reach 104 and opens the next
            // line.
            if (line.box.right + grown > width && (i > pieceStart || !line.blocks.IsEmpty())) {
                if (i > pieceStart) {
                    BlockLayout piece;
                    piece.start = pieceStart;
                    piece.length = i - pieceStart;
                    // A piece cut off by the edge gets a box reaching to the full width, not just
                    // to its last character.
                    piece.box = Box{line.box.right, line.box.top, std::fmax(width, line.box.right), line.box.top + h};
                    line.AddLayoutBlock(piece);
                }
                openLine(i);
                pieceStart = i;
                // The character at i now starts a piece of its own, so its width is measured
                // without the characters left on the line above.
                pieceWidth = MeasureBytes(measurer, pieceStart, next);
            } else {
                pieceWidth = grown;
            }
            i = next;
        }
        // The rest of the word stays on the open line with its measured width, and the following
        // block continues right after it.
        if (end > pieceStart) {
            BlockLayout piece;
            piece.start = pieceStart;
            piece.length = end - pieceStart;
            piece.box = Box{line.box.right, line.box.top, line.box.right + pieceWidth, line.box.top + h};
            line.AddLayoutBlock(piece);
        }
    }
    // The last line is stored even without blocks. A finished layout thus has at least one line,
    // also for empty text.
    lines.Add(line);

    // The content box encloses the lines that cover an area. The empty line after a final break
    // has no height and adds nothing here.
    contentBox = Box{};
    bool any = false;
    for (const LineLayout& l : lines) {
        if (!(l.box.GetWidth() > 0) || !(l.box.GetHeight() > 0))
            continue;
        if (!any) {
            contentBox = l.box;
            any = true;
        } else {
            contentBox = Box{std::fmin(contentBox.left, l.box.left), std::fmin(contentBox.top, l.box.top),
                             std::fmax(contentBox.right, l.box.right), std::fmax(contentBox.bottom, l.box.bottom)};
        }
    }
    return true;
}

// Wraps the text for the control's own width and reports the size that gives, with one character
// unit added above and below. A control without an area asks for nothing and keeps its lines.
template <class P>
void LViewEditMultilineTemplate<P>::GetContentSizeRequested(float& width, float& height)
{
    width = height = 0;
    if (!(this->box.GetWidth() > 0) || !(this->box.GetHeight() > 0))
        return;
    LayoutWordBlocks(this->box.GetWidth());
    width = contentBox.GetWidth();
    height = contentBox.GetHeight() + 2 * float(this->MapCharacterUnitsToPixelsY(1.0f));
}

// Wraps again only when the width is smaller than the content; a larger width returns the height
// of the present lines. Note the side effect: a narrower width replaces the lines, not just the
// returned number.
template <class P>
float LViewEditMultilineTemplate<P>::GetContentHeightForWidth(float width)
{
    if (width < contentBox.GetWidth())
        LayoutWordBlocks(width);
    return contentBox.GetHeight() + 2 * float(this->MapCharacterUnitsToPixelsY(1.0f));
}

template <class P>
void LViewEditMultilineTemplate<P>::EvContentSizeSet(float width, float)
{
    // While Undo or Redo runs, word blocks and text do not match yet; ResumeLayout lays out once
    // at the end.
    if (layoutSuspended)
        return;
    // The rectangles of selection and caret are computed from the lines, so they are renewed only
    // when the lines were.
    if (LayoutWordBlocks(width)) {
        UpdateSelectionRects();
        UpdateCaretRect();
    }
}

// --- Geometry ---

template <class P>
const LViewEditMultilineBlockLayout* LViewEditMultilineTemplate<P>::GetLayoutBlockForIndex(uint64_t index) const
{
    // Finds the line that holds the index, then the block in it. An index at the end of the text
    // belongs to no block and gives null. The pointer leads into lines and is good until the next
    // layout.
    for (const LineLayout& line : lines) {
        if (index < line.start || index >= line.End())
            continue;
        for (const BlockLayout& block : line.blocks)
            if (index >= block.start && index < block.start + block.length)
                return &block;
        return nullptr;
    }
    return nullptr;
}

template <class P>
typename LViewEditMultilineTemplate<P>::Box LViewEditMultilineTemplate<P>::GetBoundsForCharacter(uint64_t index) const
{
    // An index without a character, such as the end of the text, gives an empty box; callers
    // recognise it by its missing height.
    const BlockLayout* block = GetLayoutBlockForIndex(index);
    const uint64_t length = GetLength();
    if (!block || block->start >= length)
        return Box{};
    // A tab takes its width from the tab stop, not from a glyph, so the laid-out box is the
    // answer.
    if (text.GetString()[block->start] == 0x09)
        return block->box;
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    const uint64_t next = LViewEditMultilineNextIndex(text.GetString(), length, index);
    // Both edges are measured from the start of the block instead of adding up single characters,
    // because the block is also drawn as one string and the spacing between its letters should
    // agree.
    return Box{block->box.left + MeasureBytes(measurer, block->start, index), block->box.top,
               block->box.left + MeasureBytes(measurer, block->start, next), block->box.bottom};
}

template <class P>
uint64_t LViewEditMultilineTemplate<P>::GetIndexAtPosition(float x, float y) const
{
    // Picks the line by y. A point above the text takes the first line, one below it or level with
    // no line takes the last, so a drag outside the text still gives an index.
    if (lines.IsEmpty())
        return 0;
    const LineLayout* found = &lines[lines.GetCount() - 1];
    if (y < lines[0].box.top) {
        found = &lines[0];
    } else {
        for (const LineLayout& line : lines)
            if (y >= line.box.top && y < line.box.bottom) {
                found = &line;
                break;
            }
    }
    return GetIndexAtPosition(*found, x);
}

template <class P>
uint64_t LViewEditMultilineTemplate<P>::GetIndexAtPosition(const LineLayout& line, float x) const
{
    // A line without blocks, as for empty text or after a final break, has one place for the
    // caret.
    if (line.blocks.IsEmpty())
        return line.start;
    const char* chars = text.GetString();
    const uint64_t length = GetLength();
    // Tells whether a block is a line break; a click on it or to its right must put the caret
    // before the break, since the index behind it is on the next line.
    auto isBreak = [&](const BlockLayout& b) {
        return b.start < length && (chars[b.start] == 0x0a || chars[b.start] == 0x0d);
    };
    const BlockLayout* block = nullptr;
    for (const BlockLayout& b : line.blocks)
        if (x >= b.box.left && x < b.box.right) {
            block = &b;
            break;
        }
    if (!block) {
        const BlockLayout& first = line.blocks[0];
        const BlockLayout& last = line.blocks[line.blocks.GetCount() - 1];
        if (x < first.box.left)
            return first.start;
        if (x >= last.box.right)
            return isBreak(last) ? last.start : last.start + last.length;
        return 0;
    }
    if (x < block->box.left)
        return block->start;
    if (x > block->box.right)
        return isBreak(*block) ? block->start : block->start + block->length;
    // A tab is one character however wide it is: left of its middle the caret goes before it,
    // right of it after.
    if (block->start < length && chars[block->start] == 0x09)
        return x > (block->box.left + block->box.right) / 2 ? block->start + block->length : block->start;
    if (isBreak(*block))
        return block->start;
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    const uint64_t end = block->start + block->length < length ? block->start + block->length : length;
    // Tries each character boundary in the block and keeps the nearest. Distances shrink and then
    // grow, so the first larger one ends the search. With characters 10 wide, x = 14 gives
    // distances 14, 4 and 6 and so index 1; at x = 15 the two nearest tie and the later one wins.
    uint64_t best = block->start;
    float bestDistance = std::fabs(block->box.left - x);
    for (uint64_t i = LViewEditMultilineNextIndex(chars, length, block->start); i <= end && i > best;
         i = LViewEditMultilineNextIndex(chars, length, i)) {
        const float distance = std::fabs(block->box.left + MeasureBytes(measurer, block->start, i) - x);
        if (distance > bestDistance)
            break;
        best = i;
        bestDistance = distance;
        if (i >= end)
            break;
    }
    return best;
}

template <class P>
void LViewEditMultilineTemplate<P>::UpdateCaretRect()
{
    // Finds the line whose byte range holds the caret. A caret at the end of the text is in no
    // range and takes the last line. Without a line the old rectangle stays.
    const LineLayout* line = nullptr;
    for (const LineLayout& l : lines)
        if (caretIndex >= l.start && caretIndex < l.End()) {
            line = &l;
            break;
        }
    if (!line && !lines.IsEmpty() && caretIndex == GetLength())
        line = &lines[lines.GetCount() - 1];
    if (!line)
        return;
    if (line->length > 0) {
        Box bounds = GetBoundsForCharacter(caretIndex);
        float x = bounds.left;
        // No character follows the caret, so it stands at the right edge of the one before it.
        if (!(bounds.GetHeight() > 0)) {
            if (caretIndex == 0)
                return;
            bounds = GetBoundsForCharacter(LViewEditMultilinePreviousIndex(text.GetString(), caretIndex));
            if (!(bounds.GetHeight() > 0))
                return;
            x = bounds.right;
        }
        // The caret is one pixel wide and as high as the block it stands at.
        caretRect = LViewEditMultilineRound(Box{x, bounds.top, x + 1, bounds.bottom});
        return;
    }
    // A line without bytes has a box without height, so the caret borrows the height of a letter
    // in the current font.
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    float width = 0, height = 0;
    measurer.MeasureText(width, height, "A", uint64_t(-1));
    caretRect = LViewEditMultilineRound(
        Box{line->box.left, line->box.top, line->box.left + 1, line->box.top + height});
}

template <class P>
void LViewEditMultilineTemplate<P>::UpdateSelectionRects()
{
    // Builds one rectangle for each line the selection touches. With lines of ten bytes and a
    // selection from 3 to 12, the first runs from character 3 to the right edge of its line, the
    // second from the left edge to character 12. Without a selection the caret's line gets one
    // without width, which is neither painted nor invalidated.
    const uint64_t lo = SelectionLower(), hi = SelectionUpper();
    LVector<SelectionRect> next;
    for (uint64_t i = 0; i < lines.GetCount(); ++i) {
        const LineLayout& line = lines[i];
        if (!(hi >= line.start && lo < line.End()))
            continue;
        SelectionRect rect;
        rect.line = i;
        rect.box.top = line.box.top;
        rect.box.bottom = line.box.bottom;
        rect.box.left = lo >= line.start ? GetBoundsForCharacter(lo).left : line.box.left;
        rect.box.right = hi < line.End() ? GetBoundsForCharacter(hi).left : line.box.right;
        next.Add(rect);
    }
    // The comparison needs the old rectangles, so it comes before they are replaced.
    InvalidateNonOverlappingRects(selectionRects, next);
    selectionRects = static_cast<LVector<SelectionRect>&&>(next);
}

template <class P>
void LViewEditMultilineTemplate<P>::InvalidateArea(const Box& area)
{
    // Drops areas without width or height, so callers can pass the strips they compute without
    // testing them.
    if (area.GetWidth() > 0 && area.GetHeight() > 0)
        this->InvalidateView(area);
}

// Invalidates just the areas where the old and new selection differ, which keeps a drag through
// long text from repainting all of it. The rectangles are paired by line number.
template <class P>
void LViewEditMultilineTemplate<P>::InvalidateNonOverlappingRects(const LVector<SelectionRect>& old,
                                                                  const LVector<SelectionRect>& next)
{
    // The tables are indexed by line, so they need one entry more than the highest line number
    // found in either list.
    uint64_t n = 0;
    for (const SelectionRect& r : old)
        n = r.line + 1 > n ? r.line + 1 : n;
    for (const SelectionRect& r : next)
        n = r.line + 1 > n ? r.line + 1 : n;
    if (n == 0)
        return;
    const SelectionRect** before = LMemoryLargeArrayNew<const SelectionRect*>(n);
    const SelectionRect** after = LMemoryLargeArrayNew<const SelectionRect*>(n);
    // Without memory for the tables the whole view is repainted instead. Deleting a null pointer
    // does nothing, so it does not matter which of the two allocations failed.
    if (!before || !after) {
        delete[] before;
        delete[] after;
        this->InvalidateView();
        return;
    }
    for (uint64_t i = 0; i < n; ++i)
        before[i] = after[i] = nullptr;
    for (const SelectionRect& r : old)
        before[r.line] = &r;
    for (const SelectionRect& r : next)
        after[r.line] = &r;
    for (uint64_t i = 0; i < n; ++i) {
        const SelectionRect* a = before[i];
        const SelectionRect* b = after[i];
        if (!a && !b)
            continue;
        if (!a || !b) {
            InvalidateArea((a ? a : b)->box);
            continue;
        }
        if (a->box == b->box)
            continue;
        // Rectangles with nothing in common, as after a click elsewhere on the same line, are both
        // repainted; the strips between their edges would be the wrong areas.
        if (!LViewBoxesShareArea(a->box, b->box)) {
            InvalidateArea(a->box);
            InvalidateArea(b->box);
            continue;
        }
        // Where the two overlap, the common middle keeps its look and only the strips between the
        // left edges and between the right edges change. From 10..50 to 10..80 the left strip is
        // empty and the right one covers 50..80.
        const float top = a->box.top, bottom = a->box.bottom;
        InvalidateArea(Box{std::fmin(a->box.left, b->box.left), top, std::fmax(a->box.left, b->box.left), bottom});
        InvalidateArea(
            Box{std::fmin(a->box.right, b->box.right), top, std::fmax(a->box.right, b->box.right), bottom});
    }
    delete[] before;
    delete[] after;
}

template <class P>
void LViewEditMultilineTemplate<P>::ScrollToCaret()
{
    // offsetY falls below zero as the content scrolls up, so the visible part starts at -offsetY.
    // With offset -100 and a client height of 200, 100 to 300 is visible; a caret ending at 320
    // gives d = -20 and a new offset of -120. A caret already in view changes nothing.
    Box client{};
    this->MessageHandler(LViewMessage(kLViewMsgGetClientBox, uint64_t(&client), sizeof client));
    const int oy = this->offsetY;
    const float visibleTop = float(-oy), visibleBottom = float(-oy) + client.GetHeight();
    if (caretRect.top >= visibleTop && caretRect.bottom <= visibleBottom)
        return;
    const float d = caretRect.bottom > visibleBottom ? visibleBottom - caretRect.bottom : visibleTop - caretRect.top;
    this->Message(Base::kMsgScrollY, uint64_t(int64_t(oy + int(std::round(d)))));
}

// --- Painting ---

template <class P>
void LViewEditMultilineTemplate<P>::PaintContent(LPaintContext& context, const Box& area)
{
    // Paints from back to front: selection, default text or lines, caret. Smoothing is off for the
    // duration so that the edges of the filled rectangles stay sharp.
    PGC* gc = context.graphicsContext;
    if (gc)
        PGCSetShouldAntialias(gc, false);
    context.antiAliasing = false;

    for (const SelectionRect& r : selectionRects)
        if (r.box.GetWidth() > 0 && r.box.GetHeight() > 0)
            LPaintSurface::FillRect(context, LGuiSolidBrush(selectionColour), r.box.left, r.box.top,
                                    r.box.GetWidth(), r.box.GetHeight());

    context.SetFont(this->font);
    // The default text shows while the text is empty, with or without focus.
    if (text.IsEmpty() && !defaultText.IsEmpty())
        LPaintSurface::DrawText(context, defaultText.GetString(),
                                Box{MarginX(), MarginY(), this->box.GetWidth(), this->box.GetHeight()},
                                this->textFormat, LGuiSolidBrush(LViewColour8(130, 130, 130)));

    for (uint64_t i = 0; i < lines.GetCount(); ++i) {
        const LineLayout& line = lines[i];
        // Lines that do not touch the area being repainted are skipped.
        if (!(line.box.left <= area.right && area.left <= line.box.right && line.box.top <= area.bottom &&
              area.top <= line.box.bottom))
            continue;
        // The rectangle of this line, or null; DrawLayoutBlock needs it for a block that is partly
        // selected.
        const SelectionRect* selection = nullptr;
        for (const SelectionRect& r : selectionRects)
            if (r.line == i) {
                selection = &r;
                break;
            }
        for (const BlockLayout& block : line.blocks)
            DrawLayoutBlock(context, block, selection);
    }

    if (caretShown)
        LPaintSurface::FillRect(context, LGuiSolidBrush(this->textColour), caretRect.left, caretRect.top,
                                caretRect.GetWidth(), caretRect.GetHeight());

    // Smoothing is switched on here and not set back to a remembered state, so whatever is painted
    // next finds it on.
    if (gc)
        PGCSetShouldAntialias(gc, true);
    context.antiAliasing = true;
    // Later measuring uses the smoothing the text was drawn with, so that measured and drawn
    // widths agree.
    measurerSettings.antiAliasing = context.textAntiAliasing;
}

template <class P>
void LViewEditMultilineTemplate<P>::DrawLayoutBlock(LPaintContext& context, const BlockLayout& block,
                                                    const SelectionRect* selection)
{
    // A block that starts past the end of the text has nothing to draw.
    if (block.start >= GetLength())
        return;
    const LStringLongTemplate<char> part(text.GetString(), block.start, block.length);
    // Layout has already decided where lines break, so the text is drawn without wrapping or
    // trimming of its own.
    const LDrawTextFormat plain(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, false);
    const LGuiSolidBrush textBrush(this->textColour);
    const LGuiSolidBrush white(LViewColour8(255, 255, 255));
    const uint64_t lo = SelectionLower(), hi = SelectionUpper();
    const uint64_t end = block.start + block.length;
    // Selection bounds are half open: a block that ends where the selection starts, or starts
    // where it ends, lies outside.
    const bool outside = !HasSelection() || end <= lo || block.start >= hi;
    if (outside) {
        LPaintSurface::DrawText(context, part.GetString(), block.box, plain, textBrush);
        return;
    }
    if (lo <= block.start && end <= hi) {
        LPaintSurface::DrawText(context, part.GetString(), block.box, plain, white);
        return;
    }
    if (!selection) {
        LPaintSurface::DrawText(context, part.GetString(), block.box, plain, textBrush);
        return;
    }
    // A partly selected block is drawn twice in full, in the text colour outside the selection
    // rectangle and in white inside it. The letters keep their places this way, which they might
    // not if the block were drawn in separate parts.
    LGraphicsPath path;
    path.AddRectangle(selection->box.left, selection->box.top, selection->box.GetWidth(), selection->box.GetHeight());
    LPaintSurface::ClipStackPush(context);
    LPaintSurface::ClipExclude(context, path);
    LPaintSurface::DrawText(context, part.GetString(), block.box, plain, textBrush);
    // The first clip must be off before the second goes on; with both in force nothing would be
    // left to draw in.
    LPaintSurface::ClipStackPop(context);
    LPaintSurface::ClipStackPush(context);
    LPaintSurface::ClipIntersect(context, path);
    LPaintSurface::DrawText(context, part.GetString(), block.box, plain, white);
    LPaintSurface::ClipStackPop(context);
}

// --- Caret blink and focus look ---

template <class P>
void LViewEditMultilineTemplate<P>::tmntfTimer()
{
    // Toggles the caret, repaints it with a pixel to spare on each side, and installs the timer
    // again for the next toggle.
    caretShown = !caretShown;
    this->InvalidateView(
        Box{caretRect.left - 1, caretRect.top - 1, caretRect.right + 1, caretRect.bottom + 1});
    blinkTimer.Install(kLViewEditMultilineBlinkSeconds);
}

template <class P>
void LViewEditMultilineTemplate<P>::InvalidateSelectionRects()
{
    for (const SelectionRect& r : selectionRects)
        InvalidateArea(r.box);
}

template <class P>
void LViewEditMultilineTemplate<P>::FocusLostLook()
{
    // The timer goes first, so that it cannot bring back the caret hidden below.
    blinkTimer.Remove();
    if (caretShown) {
        caretShown = false;
        this->InvalidateView(caretRect);
    }
    // The selection stays visible but turns grey, the mean of its three channels, shifted down to
    // 8 bits. The blue of 30, 144, 255 gives 429 / 3 = 143.
    const int grey = (int(selectionColour.red >> 8) + int(selectionColour.green >> 8) + int(selectionColour.blue >> 8)) / 3;
    selectionColour = LViewColour8(grey, grey, grey);
    InvalidateSelectionRects();
}

template <class P>
void LViewEditMultilineTemplate<P>::FocusGainedLook()
{
    caretShown = true;
    this->InvalidateView(caretRect);
    blinkTimer.Install(kLViewEditMultilineBlinkSeconds);
    // The same blue as in ViewInit. FocusLostLook has overwritten the member with grey, so it is
    // set again from the numbers; change both places together.
    selectionColour = LViewColour8(30, 144, 255);
    InvalidateSelectionRects();
}

// --- Text operations ---

namespace {

constexpr uint32_t kLViewEditMultilineMsgCut = 0x06000a41;
constexpr uint32_t kLViewEditMultilineMsgCopy = 0x06000a42;
constexpr uint32_t kLViewEditMultilineMsgPaste = 0x06000a43;
constexpr uint32_t kLViewEditMultilineMsgUndo = 0x06000a44;
constexpr uint32_t kLViewEditMultilineMsgRedo = 0x06000a45;
constexpr uint32_t kLViewEditMultilineMsgSetDefaultText = 0x0a000404;
constexpr uint32_t kLViewEditMultilineMsgSetPageStep = 0x0e000a47;
constexpr uint32_t kLViewEditMultilineMsgGetContentBox = 0x10000a46;
constexpr uint32_t kLViewEditMultilineMsgGetLongText = 0x24000401;
constexpr uint32_t kLViewEditMultilineMsgSetLongText = 0x26000401;
// Edits that follow one another within this many milliseconds are undone as one step; see
// AddUndoRedoItem.
constexpr uint32_t kLViewEditMultilineMergeMs = 300;
// The text never grows past this: an edit that would need more is refused.
constexpr uint64_t kLViewEditMultilineMaxCapacity = 0x20000000;

// text[0, lo) + inserted + text[hi, end), or false with the text as it was.
bool LViewEditMultilineReplace(LStringLongTemplate<char>& text, uint64_t lo, uint64_t hi, const char* inserted,
                               uint64_t insertedLength)
{
    // The result is built in a second string and moved over at the end, so a refused or failed
    // change leaves the text untouched. Bounds past the end are pulled back first, which keeps the
    // subtractions from wrapping.
    const uint64_t length = text.GetLength();
    if (hi > length)
        hi = length;
    if (lo > hi)
        lo = hi;
    const uint64_t kept = length - (hi - lo);
    // The inserted length is tested by itself first, so that the sum after it cannot overflow. The
    // extra 1 is for the closing zero.
    if (insertedLength > kLViewEditMultilineMaxCapacity || kept + insertedLength + 1 > kLViewEditMultilineMaxCapacity)
        return false;
    const uint64_t needed = kept + insertedLength + 1;
    // Capacity grows in large steps so that typing does not enlarge the buffer with each letter.
    // From 260 with 1500 needed it goes to 1040 and then 2080. Where a step would pass the limit,
    // the exact need is taken, which was checked above.
    uint64_t capacity = text.GetCapacity() < 260 ? 260 : text.GetCapacity();
    if (capacity < needed) {
        capacity *= 4;
        while (capacity < needed)
            capacity *= 2;
        if (capacity > kLViewEditMultilineMaxCapacity)
            capacity = needed;
    }
    LStringLongTemplate<char> result;
    if (!result.GrowToSize(capacity))
        return false;
    result.Append(text.GetString(), lo);
    if (insertedLength > 0)
        result.Append(inserted, insertedLength);
    result.Append(text.GetString() + hi, length - hi);
    // Catches an append that came out short, before the result replaces the text.
    if (result.GetLength() != kept + insertedLength)
        return false;
    text = static_cast<LStringLongTemplate<char>&&>(result);
    return true;
}

} // namespace

LViewEditMultilineOperationInsert::LViewEditMultilineOperationInsert(LStringLongTemplate<char>* text, uint64_t index,
                                                                     const char* source, uint64_t count,
                                                                     LViewEditMultilineOperationComplete* complete)
    : text(text), index(index), complete(complete)
{
    // Keeps its own copy of the source, because Apply may run again for a redo long after the
    // caller's buffer is gone. With no source, no bytes or no memory nothing is stored, and Apply
    // then returns false.
    if (!source || count == 0)
        return;
    inserted = new (std::nothrow) char[count + 1];
    if (!inserted)
        return;
    std::memcpy(inserted, source, count);
    inserted[count] = 0;
    length = count;
    capacity = count + 1;
}

LViewEditMultilineOperationInsert::~LViewEditMultilineOperationInsert()
{
    delete[] inserted;
}

bool LViewEditMultilineOperationInsert::Apply()
{
    if (!text || !inserted)
        return false;
    // An index past the end appends to the text.
    const uint64_t i = index < text->GetLength() ? index : text->GetLength();
    if (!LViewEditMultilineReplace(*text, i, i, inserted, length))
        return false;
    // Reported after the text has changed, because the receiver measures the new text and puts the
    // caret behind the inserted bytes.
    if (complete)
        complete->EvOperationComplete((unsigned long)(index + length));
    return true;
}

void LViewEditMultilineOperationInsert::Undo()
{
    // Takes the bytes out through a temporary removal. That one gets no receiver, so the control
    // hears about the undo once, with the caret back at the place of insertion.
    LViewEditMultilineOperationRemove remove(text, index, length, nullptr);
    remove.Apply();
    if (complete)
        complete->EvOperationComplete((unsigned long)index);
}

bool LViewEditMultilineOperationRemove::Apply()
{
    if (!text)
        return false;
    const uint64_t length = text->GetLength();
    const uint64_t lo = index < length ? index : length;
    // Comparing count with what is left avoids an overflow in lo + count. With 10 bytes, index 8
    // and count 5, only 2 are left and hi becomes 10.
    const uint64_t hi = count < length - lo ? lo + count : length;
    // The bytes are copied while they are still in the text, and kept for Undo only once the
    // removal has worked.
    LStringLongTemplate<char> taken(text->GetString(), lo, hi - lo);
    if (!LViewEditMultilineReplace(*text, lo, hi, nullptr, 0))
        return false;
    removed = static_cast<LStringLongTemplate<char>&&>(taken);
    if (complete)
        complete->EvOperationComplete((unsigned long)index);
    return true;
}

void LViewEditMultilineOperationRemove::Undo()
{
    // Nothing is held before Apply, after an Apply that took nothing, or after an Undo, so a
    // second Undo in a row does not insert the bytes twice.
    if (removed.IsEmpty())
        return;
    LViewEditMultilineOperationInsert insert(text, index, removed.GetString(), removed.GetLength(), nullptr);
    if (!insert.Apply())
        return;
    // Emptied once the bytes are back in the text; a redo runs Apply, which collects them again.
    removed.Empty();
    if (complete)
        complete->EvOperationComplete((unsigned long)(index + count));
}

void LViewEditMultilineUndoRedoInsert::GetName(char* buffer) const
{
    // No size is passed, so the buffer must hold at least 12 bytes, the name and its closing zero.
    // A null buffer is left alone.
    if (buffer)
        std::strcpy(buffer, "Insert text");
}

void LViewEditMultilineUndoRedoRemove::GetName(char* buffer) const
{
    // This name needs 12 bytes as well.
    if (buffer)
        std::strcpy(buffer, "Remove text");
}

// --- Completion, undo and redo ---

template <class P>
void LViewEditMultilineTemplate<P>::EvOperationComplete(unsigned long index)
{
    // During Undo and Redo a group may report many operations. Only the last index is kept, and
    // ResumeLayout uses it when all are done.
    if (layoutSuspended) {
        pendingCaret = index;
        return;
    }
    // The caret moves last, since its rectangle and the scrolling depend on lines made from the
    // newly measured blocks.
    MeasureTextBlocks();
    this->UpdateContentRect();
    this->InvalidateView();
    MoveCaret(index, false);
}

// Files a finished change for undo and takes over the item, which is deleted if it cannot be
// stored. Changes close in time share a group and are undone together.
template <class P>
void LViewEditMultilineTemplate<P>::AddUndoRedoItem(LUndoRedoItem* item)
{
    if (!item)
        return;
    const PClockTime wall = PClockGetWallTime();
    // Milliseconds cut to 32 bits. The unsigned difference below stays right when the count wraps:
    // from 0xfffffff0 to 100 it is 116.
    const uint32_t now = uint32_t(uint64_t(wall.seconds * 1000 + wall.microseconds / 1000));
    // The group must also still be the newest done step, so typing after an undo starts a group of
    // its own and does not join the one undone.
    if (currentUndoGroup && uint32_t(now - lastUndoTime) <= kLViewEditMultilineMergeMs &&
        undoStack.GetNewestDone() == currentUndoGroup) {
        currentUndoGroup->AddItem(item);
    } else {
        undoStack._AddItem();
        LUndoRedoGroup* group = new (std::nothrow) LUndoRedoGroup();
        if (!group) {
            // No step to keep it in: the change stays, without its undo.
            delete item;
            currentUndoGroup = nullptr;
            return;
        }
        group->AddItem(item);
        undoStack.AddItem(group);
        currentUndoGroup = group;
    }
    // Set for each item, so the limit applies to the pause between two edits and steady typing can
    // make one long group.
    lastUndoTime = now;
}

template <class P>
void LViewEditMultilineTemplate<P>::Undo()
{
    // Keeps EvOperationComplete from measuring and laying out after every operation of the group.
    // The caret is noted beforehand, so it stays in place when there is nothing to undo.
    layoutSuspended = true;
    pendingCaret = caretIndex;
    undoStack.Undo();
    ResumeLayout();
}

template <class P>
void LViewEditMultilineTemplate<P>::Redo()
{
    layoutSuspended = true;
    pendingCaret = caretIndex;
    undoStack.Redo();
    ResumeLayout();
}

template <class P>
void LViewEditMultilineTemplate<P>::ResumeLayout()
{
    // Cleared first, since EvContentSizeSet and EvOperationComplete do no layout while it is set.
    layoutSuspended = false;
    MeasureTextBlocks();
    Box client{};
    this->MessageHandler(LViewMessage(kLViewMsgGetClientBox, uint64_t(&client), sizeof client));
    // Lays out for the client width before the content size is updated; the caret comes last
    // because it needs the finished lines.
    if (LayoutWordBlocks(client.GetWidth()))
        this->InvalidateView();
    this->UpdateContentRect();
    MoveCaret(pendingCaret, false);
}

template <class P>
void LViewEditMultilineTemplate<P>::InsertText(uint64_t index, const char* utf8)
{
    if (!utf8 || !*utf8)
        return;
    // Inserted text replaces the selection, and then goes to the selection's start instead of the
    // index passed in. The removal is an item of its own, which as a rule falls into the same undo
    // group because it comes just before.
    if (HasSelection()) {
        const uint64_t lo = SelectionLower();
        RemoveText(lo, SelectionUpper() - lo);
        index = lo;
    }
    // Applying the operation already updates layout and caret through EvOperationComplete, so
    // nothing more is done here for them.
    auto* operation = new (std::nothrow) LViewEditMultilineOperationInsert(&text, index, utf8, std::strlen(utf8), this);
    if (!operation)
        return;
    if (!operation->Apply()) {
        delete operation;
        return;
    }
    auto* item = new (std::nothrow) LViewEditMultilineUndoRedoInsert(operation);
    // Without an item the insertion stays in the text but cannot be undone; the operation is
    // deleted here because no item holds it.
    if (!item) {
        delete operation;
        return;
    }
    AddUndoRedoItem(item);
}

template <class P>
void LViewEditMultilineTemplate<P>::RemoveText(uint64_t index, uint64_t count)
{
    if (count == 0)
        return;
    // The selection is collapsed while its indexes still fit the text and the lines. Callers work
    // out index and count beforehand, so this does not disturb them.
    if (HasSelection()) {
        selectionAnchor = selectionEnd = caretIndex;
        UpdateSelectionRects();
    }
    auto* operation = new (std::nothrow) LViewEditMultilineOperationRemove(&text, index, count, this);
    if (!operation)
        return;
    if (!operation->Apply()) {
        delete operation;
        return;
    }
    auto* item = new (std::nothrow) LViewEditMultilineUndoRedoRemove(operation);
    // As with an insertion, the text stays changed and there is no undo step for it.
    if (!item) {
        delete operation;
        return;
    }
    AddUndoRedoItem(item);
}

// --- Caret ---

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaret(uint64_t index, bool extend)
{
    // The one way the caret moves, for keys, mouse and edits alike. When extending, the first step
    // anchors the selection at the old caret and later steps move its other end; without extending
    // an existing selection collapses to the new index.
    if (extend) {
        if (!HasSelection())
            selectionAnchor = caretIndex;
        selectionEnd = index;
        UpdateSelectionRects();
    } else if (HasSelection()) {
        selectionAnchor = selectionEnd = index;
        UpdateSelectionRects();
    }
    // The old place is invalidated before caretRect changes, or the old bar would stay on the
    // screen.
    if (caretShown)
        this->InvalidateView(caretRect);
    caretIndex = index < GetLength() ? index : GetLength();
    UpdateCaretRect();
    // The caret shows at once and the blink interval starts over, so it does not vanish during a
    // run of moves.
    caretShown = true;
    // The column that MoveCaretUp and MoveCaretDown aim for. Each move resets it, which is why
    // those two put the old value back afterwards.
    preferredX = caretRect.left;
    this->InvalidateView(caretRect);
    blinkTimer.Install(kLViewEditMultilineBlinkSeconds);
    ScrollToCaret();
}

template <class P>
const LViewEditMultilineWordBlock* LViewEditMultilineTemplate<P>::GetWordBlockForIndex(uint64_t index) const
{
    // The block that holds the index, be it a word, blanks, a tab or a break. The end of the text
    // is in no block and gives null, which the callers handle themselves.
    for (const WordBlock& block : wordBlocks)
        if (index >= block.start && index < block.start + block.length)
            return &block;
    return nullptr;
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretLeft(bool extend)
{
    // Goes back by one character, so the caret does not stop inside a multi-byte sequence.
    MoveCaret(LViewEditMultilinePreviousIndex(text.GetString(), caretIndex), extend);
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretRight(bool extend)
{
    MoveCaret(LViewEditMultilineNextIndex(text.GetString(), GetLength(), caretIndex), extend);
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretUp(bool extend)
{
    // Remembered because MoveCaret replaces it with the column reached. Passing over a short line
    // thus does not lose the column for the next long one.
    const float x = preferredX;
    uint64_t found = lines.GetCount();
    for (uint64_t i = 0; i < lines.GetCount(); ++i) {
        const LineLayout& line = lines[i];
        // Finds the caret's line, the first that starts at the caret or holds it. For a caret at
        // the very end no line may match, and the last one is taken.
        if (line.start >= caretIndex || (caretIndex > line.start && caretIndex < line.End())) {
            found = i;
            break;
        }
    }
    if (found == lines.GetCount() && !lines.IsEmpty())
        found = lines.GetCount() - 1;
    // From the first line the caret goes to the start of the text.
    MoveCaret(found == 0 || lines.IsEmpty() ? 0 : GetIndexAtPosition(lines[found - 1], x), extend);
    preferredX = x;
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretDown(bool extend)
{
    const float x = preferredX;
    // The first line starting after the caret is the one below. If there is none, the caret goes
    // to the end of the text.
    const LineLayout* below = nullptr;
    for (const LineLayout& line : lines)
        if (line.start > caretIndex) {
            below = &line;
            break;
        }
    MoveCaret(below ? GetIndexAtPosition(*below, x) : GetLength(), extend);
    preferredX = x;
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretPageUp(bool extend)
{
    // Moves by pageStep pixels, which a message sets, not by a number of lines. A target above the
    // text lands on the first line. Unlike MoveCaretUp this keeps the column reached as the new
    // preferred one.
    MoveCaret(GetIndexAtPosition(preferredX, caretRect.top - pageStep), extend);
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretPageDown(bool extend)
{
    MoveCaret(GetIndexAtPosition(preferredX, caretRect.top + pageStep), extend);
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretHome(bool extend)
{
    // The start of the line as displayed, so in wrapped text not the start of the paragraph. A
    // caret at the end of the text falls through to the last line.
    for (const LineLayout& line : lines)
        if (caretIndex >= line.start && caretIndex < line.End()) {
            MoveCaret(line.start, extend);
            return;
        }
    if (!lines.IsEmpty())
        MoveCaret(lines[lines.GetCount() - 1].start, extend);
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretEnd(bool extend)
{
    const LineLayout* found = nullptr;
    for (const LineLayout& line : lines)
        if (caretIndex >= line.start && caretIndex < line.End()) {
            found = &line;
            break;
        }
    if (!found && !lines.IsEmpty())
        found = &lines[lines.GetCount() - 1];
    if (!found)
        return;
    uint64_t end = found->End();
    // Before the line's break, all of it: a caret never stands inside a
    // carriage return and line feed pair.
    if (!found->blocks.IsEmpty()) {
        const BlockLayout& last = found->blocks[found->blocks.GetCount() - 1];
        const char c = last.start < GetLength() ? text.GetString()[last.start] : 0;
        // Only a break can start with one of these bytes, so testing the first byte of the last
        // block is enough to find it.
        if (c == 0x0a || c == 0x0d)
            end = last.start;
    }
    MoveCaret(end, extend);
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretLeftWord(bool extend)
{
    // Inside a block the caret goes to its start, and from there to the start of the block before.
    // Blanks are blocks too: in "ab  cd" a caret at 5 stops at 4, 2 and 0.
    const WordBlock* block = GetWordBlockForIndex(caretIndex);
    if (block && block->start < caretIndex) {
        MoveCaret(block->start, extend);
        return;
    }
    if (caretIndex == 0)
        return;
    if (const WordBlock* previous = GetWordBlockForIndex(LViewEditMultilinePreviousIndex(text.GetString(), caretIndex)))
        MoveCaret(previous->start, extend);
}

template <class P>
void LViewEditMultilineTemplate<P>::MoveCaretRightWord(bool extend)
{
    const WordBlock* block = GetWordBlockForIndex(caretIndex);
    // At the end of the text the last block is used, whose end is the caret's own index.
    if (!block && !wordBlocks.IsEmpty() && caretIndex >= GetLength())
        block = &wordBlocks[wordBlocks.GetCount() - 1];
    if (block)
        MoveCaret(block->start + block->length, extend);
}

// --- Deleting and the clipboard ---

template <class P>
void LViewEditMultilineTemplate<P>::CmDelete()
{
    if (HasSelection()) {
        const uint64_t lo = SelectionLower();
        RemoveText(lo, SelectionUpper() - lo);
        return;
    }
    const uint64_t length = GetLength();
    // The count covers all bytes of the character after the caret, so no part of it is left
    // behind.
    const uint64_t count = caretIndex < length
                               ? LViewEditMultilineNextIndex(text.GetString(), length, caretIndex) - caretIndex
                               : 1;
    RemoveText(caretIndex, count);
}

template <class P>
void LViewEditMultilineTemplate<P>::CmBackspace()
{
    if (HasSelection()) {
        const uint64_t lo = SelectionLower();
        RemoveText(lo, SelectionUpper() - lo);
        return;
    }
    if (caretIndex == 0)
        return;
    // Takes out the whole character before the caret, for instance both bytes of a two-byte
    // letter.
    const uint64_t previous = LViewEditMultilinePreviousIndex(text.GetString(), caretIndex);
    RemoveText(previous, caretIndex - previous);
}

template <class P>
void LViewEditMultilineTemplate<P>::CmDeleteWord()
{
    if (HasSelection()) {
        CmDelete();
        return;
    }
    // Removes from the caret to the end of its block; bytes of the word before the caret stay. At
    // the end of the text there is no block and nothing happens.
    if (const WordBlock* block = GetWordBlockForIndex(caretIndex))
        RemoveText(caretIndex, block->start + block->length - caretIndex);
}

template <class P>
void LViewEditMultilineTemplate<P>::CmBackspaceWord()
{
    if (HasSelection()) {
        CmBackspace();
        return;
    }
    // Reaches back to the start of the block, or of the one before when the caret already stands
    // at a start. At index 0 the count stays 0 and RemoveText does nothing.
    uint64_t from = caretIndex;
    const WordBlock* block = GetWordBlockForIndex(caretIndex);
    if (block && block->start < caretIndex) {
        from = block->start;
    } else if (caretIndex > 0) {
        if (const WordBlock* previous =
                GetWordBlockForIndex(LViewEditMultilinePreviousIndex(text.GetString(), caretIndex)))
            from = previous->start;
    }
    RemoveText(from, caretIndex - from);
}

template <class P>
void LViewEditMultilineTemplate<P>::Copy()
{
    if (!HasSelection())
        return;
    const uint64_t lo = SelectionLower();
    const LStringLongTemplate<char> selected(text.GetString(), lo, SelectionUpper() - lo);
    LClipboardCopyText(selected.GetString());
}

template <class P>
void LViewEditMultilineTemplate<P>::Cut()
{
    if (!HasSelection())
        return;
    // The copy must come first, because RemoveText collapses the selection it reads.
    Copy();
    const uint64_t lo = SelectionLower();
    RemoveText(lo, SelectionUpper() - lo);
}

template <class P>
void LViewEditMultilineTemplate<P>::Paste()
{
    LStringLongTemplate<char> pasted;
    if (!LClipboardPasteText(pasted))
        return;
    // InsertText replaces a selection by itself, so none is removed here.
    InsertText(caretIndex, pasted.GetString());
}

// --- Messages ---

template <class P>
int LViewEditMultilineTemplate<P>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgSetCursor:
        // The text cursor applies over the content; elsewhere in the control, the base chooses.
        if (!this->contentHovered)
            return Base::MessageHandler(message);
        if (LPaintControl* adapter = this->GetAdapter())
            adapter->SetCursorTypeIBeam();
        return 1;
    case kLViewMsgFocusLost:
        FocusLostLook();
        return Base::MessageHandler(message);
    case kLViewMsgFocusGained:
        FocusGainedLook();
        return Base::MessageHandler(message);
    case kLViewEditMultilineMsgCut:
        Cut();
        return 1;
    case kLViewEditMultilineMsgCopy:
        Copy();
        return 1;
    case kLViewEditMultilineMsgPaste:
        Paste();
        return 1;
    case kLViewEditMultilineMsgUndo:
        Undo();
        return 1;
    case kLViewEditMultilineMsgRedo:
        Redo();
        return 1;
    case kLViewEditMultilineMsgSetDefaultText: {
        char incoming[kLViewMessageTextBytes] = {0};
        message.StringGet(incoming);
        // The default text is visible only while the text is empty, so the view is repainted just
        // in that case and only for a new value.
        if (std::strcmp(incoming, defaultText.GetString()) != 0) {
            defaultText = incoming;
            if (text.IsEmpty())
                this->InvalidateView();
        }
        return 1;
    }
    case kLViewEditMultilineMsgSetPageStep:
        pageStep = float(int(int64_t(message.data)));
        return 1;
    case kLViewEditMultilineMsgGetContentBox:
        // The receiver's memory is written as a Box, so a missing pointer or another size is
        // refused with 6.
        if (!message.data || message.size != sizeof(Box))
            return 6;
        *reinterpret_cast<Box*>(message.data) = contentBox;
        return 1;
    case kLViewMsgWantsReturn:
    case kLViewMsgWantsTab:
    case kLViewMsgWantsArrows:
        // Return, Tab and the arrow keys all have a use in this control, so it asks to receive
        // them.
        if (message.data && message.size == sizeof(bool))
            *reinterpret_cast<bool*>(message.data) = true;
        return 1;
    case kLViewEditMultilineMsgGetLongText:
        if (auto* target = reinterpret_cast<LStringLongTemplate<char>*>(message.data))
            *target = text;
        return 1;
    case kLViewEditMultilineMsgSetLongText: {
        // The selection is taken down while lines and text still belong together, before the text
        // is replaced.
        if (HasSelection() || !selectionRects.IsEmpty()) {
            selectionAnchor = selectionEnd = caretIndex;
            UpdateSelectionRects();
        }
        message.StringLongGet(text);
        // The caret keeps its index as far as the new text allows. This path makes no undo step
        // and does not send a command to the parent.
        if (caretIndex > GetLength())
            caretIndex = GetLength();
        selectionAnchor = selectionEnd = caretIndex;
        MeasureTextBlocks();
        this->UpdateContentRect();
        UpdateCaretRect();
        this->InvalidateView();
        return 1;
    }
    default:
        return Base::MessageHandler(message);
    }
}

// --- Events ---

template <class P>
void LViewEditMultilineTemplate<P>::AdjustEventPositionScrolledNoParent(LViewEvent& event) const
{
    // Turns a position in the control into one in the scrolled content, the coordinates of the
    // lines. With offsetY at -100 a point at y = 20 becomes 120. Events without a position pass
    // unchanged; a record event without its record gets status 3.
    switch (event.GetPayloadKind()) {
    case kLViewEventPayloadPoint:
        event.data = uint64_t(int64_t(event.data) - this->offsetX);
        event.size = uint64_t(int64_t(event.size) - this->offsetY);
        break;
    case kLViewEventPayloadRecord:
        if (auto* record = reinterpret_cast<int32_t*>(event.data)) {
            record[0] -= this->offsetX;
            record[1] -= this->offsetY;
        } else {
            event.status = 3;
        }
        break;
    default:
        break;
    }
}

template <class P>
int LViewEditMultilineTemplate<P>::EventHandler(LViewEvent event)
{
    // Scroll bars do not move with the content, so they see the event before its position is
    // shifted.
    if (const int taken = this->EventHandleScrollbars(event))
        return taken;
    AdjustEventPositionScrolledNoParent(event);
    int x = 0, y = 0;
    switch (event.id) {
    case kLViewEventLButtonDown: {
        LViewEvent copy = event;
        copy.GetPoint(x, y);
        EvLButtonDown(float(x), float(y));
        return Base::EventHandler(event);
    }
    case kLViewEventLButtonUp:
        // Released only if this control holds the capture, which EvLButtonDown takes.
        if (this->MouseIsCaptured(this->handle))
            this->MouseRelease();
        return Base::EventHandler(event);
    case kLViewEventDoubleClick: {
        LViewEvent copy = event;
        copy.GetPoint(x, y);
        EvDoubleClick(float(x), float(y));
        return Base::EventHandler(event);
    }
    case kLViewEventMouseMove: {
        LViewEvent copy = event;
        copy.GetPoint(x, y);
        EvMouseMove(float(x), float(y));
        return Base::EventHandler(event);
    }
    case kLViewEventKeyDown:
    case kLViewEventKeyRepeat:
        return EventHandleKeyboard(event);
    case kLViewEventChar:
        return EventHandleKeyChar(event);
    default:
        return Base::EventHandler(event);
    }
}

template <class P>
void LViewEditMultilineTemplate<P>::EvLButtonDown(float x, float y)
{
    // With Shift the click extends the selection from the old caret; without it the selection
    // collapses at the point clicked.
    const bool extend = LKeyHandler::IsKeyPressed(LKey(kLKeyShift));
    MoveCaret(GetIndexAtPosition(x, y), extend);
    // Keeps the mouse moves coming while a drag leaves the control.
    this->MouseCapture(this->handle);
}

template <class P>
int LViewEditMultilineTemplate<P>::EvMouseMove(float x, float y)
{
    if (!this->pressed)
        return 0;
    // The button press has put the caret down, so the first move anchors the selection there.
    MoveCaret(GetIndexAtPosition(x, y), true);
    return 1;
}

template <class P>
void LViewEditMultilineTemplate<P>::EvDoubleClick(float x, float y)
{
    const uint64_t index = GetIndexAtPosition(x, y);
    const WordBlock* block = GetWordBlockForIndex(index);
    // A double click behind the last character takes the last block.
    if (!block && !wordBlocks.IsEmpty() && index >= GetLength())
        block = &wordBlocks[wordBlocks.GetCount() - 1];
    if (!block)
        return;
    const uint64_t start = block->start, end = block->start + block->length;
    // Collapsing at the start first makes it the anchor; the second call then selects up to the
    // end and leaves the caret there.
    MoveCaret(start, false);
    MoveCaret(end, true);
}

template <class P>
int LViewEditMultilineTemplate<P>::EventHandleKeyboard(LViewEvent event)
{
    if (event.GetPayloadKind() != kLViewEventPayloadKey) {
        event.status = 3;
        return Base::EventHandler(event);
    }
    const unsigned key = unsigned(event.data);
    const bool shift = (key & kLKeyShift) != 0;
    // Compares the whole value, so a key with an extra modifier does not match. The second helper
    // accepts the same key with or without Shift, for moves that can extend the selection.
    auto is = [&](unsigned code, unsigned modifiers = 0) { return key == LKeyValueOfCode(code, modifiers); };
    auto either = [&](unsigned code, unsigned modifiers = 0) {
        return is(code, modifiers) || is(code, modifiers | kLKeyShift);
    };
    // Stays true for the command keys and edits below, which tell the parent, whether or not the
    // text changed. Select all and caret moves clear it.
    bool notify = true;
    if (key == (kLKeyCommand | 'A')) {
        // Both ends are set beforehand, so MoveCaret finds a selection and leaves its anchor at 0.
        selectionAnchor = 0;
        selectionEnd = GetLength();
        MoveCaret(GetLength(), true);
        notify = false;
    } else if (key == (kLKeyCommand | 'C')) {
        Copy();
    } else if (key == (kLKeyCommand | 'V')) {
        Paste();
    } else if (key == (kLKeyCommand | 'X')) {
        Cut();
    } else if (key == (kLKeyCommand | 'Z') || is(kLKeyCodeDelete, kLKeyOption)) {
        Undo();
    } else if (key == (kLKeyCommand | kLKeyShift | 'Z')) {
        Redo();
    } else if (is(kLKeyCodeReturn)) {
        InsertText(caretIndex, "\n");
    } else if (is(kLKeyCodeTab)) {
        InsertText(caretIndex, "\t");
    } else if (is(kLKeyCodeDelete)) {
        // The Delete key removes backwards, as on Mac keyboards; the forward delete key has its
        // own code below.
        CmBackspace();
    } else if (is(kLKeyCodeDelete, kLKeyCommand)) {
        CmBackspaceWord();
    } else if (is(kLKeyCodeForwardDelete)) {
        CmDelete();
    } else if (is(kLKeyCodeForwardDelete, kLKeyCommand)) {
        CmDeleteWord();
    } else {
        // What remains are caret moves. A key that matches none of them goes to the base class.
        notify = false;
        if (either(kLKeyCodeHome))
            MoveCaretHome(shift);
        else if (either(kLKeyCodeEnd))
            MoveCaretEnd(shift);
        else if (is(kLKeyCodePageUp))
            MoveCaretPageUp(false);
        else if (is(kLKeyCodePageDown))
            MoveCaretPageDown(false);
        else if (either(kLKeyCodeLeft))
            MoveCaretLeft(shift);
        else if (either(kLKeyCodeRight))
            MoveCaretRight(shift);
        else if (either(kLKeyCodeLeft, kLKeyCommand))
            MoveCaretLeftWord(shift);
        else if (either(kLKeyCodeRight, kLKeyCommand))
            MoveCaretRightWord(shift);
        else if (either(kLKeyCodeUp))
            MoveCaretUp(shift);
        else if (either(kLKeyCodeDown))
            MoveCaretDown(shift);
        else
            return Base::EventHandler(event);
    }
    if (notify)
        this->CommandSendToParent();
    return 1;
}

template <class P>
int LViewEditMultilineTemplate<P>::EventHandleKeyChar(LViewEvent event)
{
    if (event.GetPayloadKind() != kLViewEventPayloadKey) {
        event.status = 3;
        return Base::EventHandler(event);
    }
    const unsigned character = unsigned(event.data);
    // Special keys ride in the top byte, and Delete comes as 0x7F: neither
    // is text.
    if (character < 0x20 || character == 0x7f || character >= 0x1000000 ||
        LKeyHandler::IsKeyPressed(LKey(LKeyValueOfCode(kLKeyCodeDelete, kLKeyCommand))))
        return Base::EventHandler(event);
    // Surrogate halves and values past Unicode are no characters.
    if ((character >= 0xd800 && character <= 0xdfff) || character > 0x10ffff)
        return Base::EventHandler(event);
    // Room for the longest encoding, four bytes, and a closing zero. U+20AC takes the three-byte
    // branch: 0xe0 | 2, 0x80 | 2 and 0x80 | 0x2c give e2 82 ac.
    char utf8[5] = {0};
    if (character < 0x80) {
        utf8[0] = char(character);
    } else if (character < 0x800) {
        utf8[0] = char(0xc0 | (character >> 6));
        utf8[1] = char(0x80 | (character & 0x3f));
    } else if (character < 0x10000) {
        utf8[0] = char(0xe0 | (character >> 12));
        utf8[1] = char(0x80 | ((character >> 6) & 0x3f));
        utf8[2] = char(0x80 | (character & 0x3f));
    } else {
        utf8[0] = char(0xf0 | (character >> 18));
        utf8[1] = char(0x80 | ((character >> 12) & 0x3f));
        utf8[2] = char(0x80 | ((character >> 6) & 0x3f));
        utf8[3] = char(0x80 | (character & 0x3f));
    }
    // Return and Tab lie below 0x20 and were turned away above; EventHandleKeyboard inserts them,
    // so they do not arrive twice.
    InsertText(caretIndex, utf8);
    this->CommandSendToParent();
    return 1;
}

// The member bodies are in this source file, so each base class the template is used with needs
// its instantiation here.
template class LViewEditMultilineTemplate<LPaintControlPrePaint>;
