/*
 * Lets changes to a score's title and other texts, its cell texts and its watermark be done,
 * undone and redone. The setting commands hold the state that is not in the model and exchange it
 * with the model's, so one Flip serves both directions. The create and delete commands pass
 * ownership instead: m_held points to the text while it is out of the score, and the destructor
 * deletes it then. The factory functions answer null for input they refuse and for a failed
 * allocation, so callers have to test the result. The last function looks a font family up among
 * the installed ones.
 */
#include "app/commands/MVTextCommands.h"

#include "app/commands/MVCommand.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "app/model/MVBar.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVScore.h"
#include "app/model/MVText.h"
#include "library/widgets/LFontList.h"
#include "mac/drawing/LGuiFont.h"

namespace {

// One less than the 260-byte fields, which leaves room for the terminator.
constexpr size_t kMVTextFieldChars = 259;

// At most 259 bytes and the terminator; a null source gives the empty
// text.
void MVTextCopyField(char (&out)[260], const char* text)
{
    // strnlen stops at the limit, so an overlong text is cut: 300 bytes give n = 259, and the
    // terminator lands in out[259], the last byte.
    const size_t n = text ? strnlen(text, kMVTextFieldChars) : 0;
    std::memmove(out, text ? text : "", n);
    out[n] = 0;
}

bool MVTextSameString(const LStringLongTemplate<char>& a, const LStringLongTemplate<char>& b)
{
    // The lengths are compared first, so memcmp cannot read past the shorter string. Comparing by
    // length also covers strings that contain a zero byte.
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetString(), b.GetString(), a.GetLength()) == 0;
}

bool MVTextSameColour(const LGuiColor& a, const LGuiColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Fonts the watermark page rebuilds from its controls come back with
// sizes rounded in the last bit.
bool MVTextNearlySameFont(const LFontAttributes& a, const LFontAttributes& b)
{
    // The step from 1.0 to the next float, used as an absolute tolerance that does not grow with
    // the size.
    constexpr float kEpsilon = 1.1920929e-7f;
    return std::strcmp(a.szFamily, b.szFamily) == 0 && a.sizeUnit == b.sizeUnit && a.style == b.style &&
           std::fabs(a.size - b.size) <= kEpsilon && std::fabs(a.secondFactor - b.secondFactor) <= kEpsilon;
}

// The text's index in its cell's list; 0 when it is in none.
uint64_t MVTextPlace(const MVCellText* text)
{
    // The 0 returned here is also the index of the head, so a caller that must tell the two apart
    // has to check the cell itself, as MVDeleteTextCommand::Execute does.
    if (!text || !text->cell)
        return 0;
    uint64_t i = 0;
    for (const MVCellMark* m = text->cell->cellTexts.GetHead(); m; m = m->next, ++i)
        if (m == text)
            return i;
    return 0;
}

// Into the cell as the model attaches it (at the head, the bar widened),
// then moved down to index place, or to the tail when the list is
// shorter.
void MVTextAttachAt(MVScore& score, MVCellText* text, MVCell* cell, uint64_t place)
{
    score.AttachCellText(text, cell);
    // Nothing is moved when the head is the wanted place, when the model did not put the text at
    // the head of this cell, or when the text is alone. The last test also guarantees that a head
    // remains after the Detach below.
    if (place == 0 || text->cell != cell || cell->cellTexts.GetHead() != text || !text->next)
        return;
    LListIterator<MVCellText> head(text);
    cell->cellTexts.Detach(head);
    MVCellMark* before = cell->cellTexts.GetHead();
    // Stops at the element that will precede the text. With A, B, C left in the list and place 2,
    // one step leads to B and the text goes in between B and C, at index 2.
    for (uint64_t i = 1; i < place && before->next; ++i)
        before = before->next;
    text->next = before->next;
    before->next = text;
}

} // namespace

// --- Score texts -------------------------------------------------------------

MVSetTitleCommand::MVSetTitleCommand(MVScore* score, const char* text, const LFontAttributes& font,
                                     const LGuiColor& colour)
    : m_score(score), m_string(text ? text : ""), m_font(font), m_colour(colour)
{
}

void MVSetTitleCommand::Flip()
{
    if (!m_score)
        return;
    MVTitle& title = m_score->title;
    // After the swaps the command holds what the title had before, which is what the next Flip
    // needs.
    std::swap(title.text, m_string);
    std::swap(title.font, m_font);
    std::swap(title.color, m_colour);
    // The layout measures the title again.
    title.width = 0;
    title.height = 0;
    MVCommandDirtyScoreTexts(*m_score);
    m_score->bLayoutDirty = true;
    // Cleared on undo as well: going back also counts as a modification here.
    m_score->bUnmodified = false;
}

MVSetScoreTextCommand::MVSetScoreTextCommand(MVScore& score, MVTextType type, const char* text,
                                             const LFontAttributes& font, const LGuiColor& colour)
    : m_score(score), m_type(type), m_string(text ? text : ""), m_font(font), m_colour(colour)
{
}

void MVSetScoreTextCommand::Flip()
{
    MVText* text = m_score.GetScoreText(m_type);
    if (!text)
        return;
    // The string is exchanged only when it differs, whereas font and colour are exchanged on every
    // Flip. Equal strings need no swap, since both sides would end up the same.
    if (!MVTextSameString(text->text, m_string)) {
        std::swap(text->text, m_string);
        MVCommandDirtyScoreTexts(m_score);
        m_score.bUnmodified = false;
    }
    std::swap(text->font, m_font);
    text->width = 0;
    text->height = 0;
    MVCommandDirtyScoreTexts(m_score);
    m_score.bLayoutDirty = true;
    // The colour is set through the model, which hands nothing back, so the old one is read first
    // and stored in the command afterwards.
    const LGuiColor former = text->color;
    {
        // The model marks the text, which every scene update visits.
        MVNodeLink::PlacedScope placed;
        m_score.SetScoreTextColor(m_type, m_colour);
    }
    m_colour = former;
}

// --- Cell texts --------------------------------------------------------------

MVCreateTextCommand::MVCreateTextCommand(MVScore* score, MVCell* cell, MVCellText* text)
    : m_score(score), m_cell(cell), m_text(text)
{
}

// While the text is in the score m_held is null and the delete does nothing; after an undo the
// command is the last holder of the text.
MVCreateTextCommand::~MVCreateTextCommand() { delete m_held; }

void MVCreateTextCommand::Execute()
{
    // The command starts with m_held null because the text is already in its cell. Execute
    // therefore does nothing until an Undo has taken the text out.
    if (!m_score || !m_text || !m_held)
        return;
    m_score->AttachCellText(m_text, m_cell);
    // Ownership is given up only once the text names the cell. If the attach did not take, the
    // command keeps the text and its destructor still frees it.
    if (m_text->cell == m_cell)
        m_held = nullptr;
}

void MVCreateTextCommand::Undo()
{
    if (!m_score || !m_text || m_held)
        return;
    m_score->DetachCellText(m_text);
    // The cell pointer tells whether the detach took place. Holding a text that is still in its
    // cell would get it deleted twice.
    if (!m_text->cell)
        m_held = m_text;
}

MVCommand* MVCreateTextUndo(MVScore* score, MVCellText* text)
{
    if (!score || !text || !text->GetCell())
        return nullptr;
    return new (std::nothrow) MVCreateTextCommand(score, text->GetCell(), text);
}

MVDeleteTextCommand::MVDeleteTextCommand(MVScore* score, MVCell* cell, MVCellText* text)
    : m_score(score), m_cell(cell), m_text(text)
{
}

MVDeleteTextCommand::~MVDeleteTextCommand() { delete m_held; }

void MVDeleteTextCommand::Execute()
{
    // The text must still be in the cell it was recorded with, because Undo puts it back into that
    // one.
    if (!m_score || !m_text || m_held || m_text->cell != m_cell)
        return;
    // Read before the detach: once the text has no cell, MVTextPlace could only answer 0 and undo
    // would put it at the head.
    m_place = MVTextPlace(m_text);
    m_score->DetachCellText(m_text);
    if (!m_text->cell)
        m_held = m_text;
}

void MVDeleteTextCommand::Undo()
{
    if (!m_score || !m_held)
        return;
    MVTextAttachAt(*m_score, m_text, m_cell, m_place);
    if (m_text->cell == m_cell)
        m_held = nullptr;
}

MVCommand* MVDeleteTextExecution(MVScore* score, MVCellText* text)
{
    if (!score || !text || !text->GetCell())
        return nullptr;
    return new (std::nothrow) MVDeleteTextCommand(score, text->GetCell(), text);
}

MVSetTextCommand::MVSetTextCommand(MVScore* score, MVCellText* text, const char* string,
                                   const LFontAttributes& font, const LGuiColor& colour)
    : m_score(score), m_text(text), m_string(string ? string : ""), m_font(font), m_colour(colour)
{
}

void MVSetTextCommand::Flip()
{
    if (!m_score || !m_text)
        return;
    std::swap(m_text->text, m_string);
    // The font goes through the model's setter rather than a swap, so the former one is copied
    // before the call and kept for the next Flip.
    const LFontAttributes former = m_text->font;
    {
        // Stamped with the text's bar below.
        MVNodeLink::PlacedScope placed;
        m_score->SetCellTextFont(m_text, m_font);
    }
    m_font = former;
    std::swap(m_text->colour, m_colour);
    MVCommandDirtyInCell(m_text->link, m_text->GetCell());
}

MVMoveTextCommand::MVMoveTextCommand(MVScore* score, MVCellText* text, MVCell* formerCell,
                                     const MVCellBinding& formerBinding)
    : m_score(score), m_cell(formerCell), m_text(text), m_binding(formerBinding)
{
}

void MVMoveTextCommand::Flip()
{
    if (!m_score || !m_text)
        return;
    // Exchanged even when the cell stays the same, which is all that a drag within one cell needs.
    std::swap(m_text->binding, m_binding);
    // Done while the text is still in the cell it is about to leave; afterwards GetCell would name
    // the other one.
    MVCommandDirtyInCell(m_text->link, m_text->GetCell());
    MVCell* current = m_text->GetCell();
    // Without a cell to go to the text stays where it is rather than
    // leave the score.
    if (current == m_cell || !m_cell)
        return;
    // The place in the cell being left is kept for the way back. Dragged from A to B, the text
    // goes to A on the first undo and m_place takes its index in B; redo returns it to that index
    // and stores the one in A.
    const uint64_t place = MVTextPlace(m_text);
    m_score->DetachCellText(m_text);
    MVTextAttachAt(*m_score, m_text, m_cell, m_place);
    m_cell = current;
    m_place = place;
}

// --- Watermark ---------------------------------------------------------------

MVSetWatermarkTextCommand::MVSetWatermarkTextCommand(MVScore& score, bool enabled, const char* text,
                                                     const LGuiColor& colour, const LFontAttributes& font,
                                                     LAlignmentX x, LAlignmentY y, uint32_t opacity,
                                                     bool diagonal)
    : m_score(score), m_enabled(enabled), m_colour(colour), m_font(font), m_alignmentX(x), m_alignmentY(y),
      m_opacity(static_cast<int32_t>(opacity > 100 ? 100 : opacity)), m_diagonal(diagonal)
{
    // The opacity was capped at 100 while still unsigned, so a huge value becomes 100 and not a
    // negative number in the cast.
    MVTextCopyField(m_text, text);
}

void MVSetWatermarkTextCommand::Flip()
{
    MVWatermarkOption& w = m_score.watermark;
    if (w.bShowText != m_enabled)
        std::swap(w.bShowText, m_enabled);
    // The fields are arrays, so the exchange takes three copies through a buffer. Each copy ends
    // in a terminator within the 260 bytes.
    if (std::strncmp(w.szText, m_text, sizeof m_text) != 0) {
        char former[260];
        MVTextCopyField(former, w.szText);
        MVTextCopyField(w.szText, m_text);
        MVTextCopyField(m_text, former);
    }
    if (!MVTextSameColour(w.color, m_colour))
        std::swap(w.color, m_colour);
    // Fonts that differ by no more than the tolerance are left alone on both sides, so a rounding
    // difference alone does not alter the watermark.
    if (!MVTextNearlySameFont(w.font, m_font))
        std::swap(w.font, m_font);
    if (w.textHorizontalAlignment != m_alignmentX)
        std::swap(w.textHorizontalAlignment, m_alignmentX);
    if (w.textVerticalAlignment != m_alignmentY)
        std::swap(w.textVerticalAlignment, m_alignmentY);
    if (w.textOpacity != m_opacity)
        std::swap(w.textOpacity, m_opacity);
    if (w.bDiagonal != m_diagonal)
        std::swap(w.bDiagonal, m_diagonal);
}

MVSetWatermarkImageCommand::MVSetWatermarkImageCommand(MVScore& score, bool enabled, const char* path,
                                                       LAlignmentX x, LAlignmentY y, uint32_t opacity,
                                                       uint32_t resize)
    : m_score(score), m_enabled(enabled), m_alignmentX(x), m_alignmentY(y),
      m_opacity(static_cast<int32_t>(opacity > 100 ? 100 : opacity)),
      m_resize(static_cast<int32_t>(resize > 100 ? 100 : resize))
{
    MVTextCopyField(m_path, path);
}

void MVSetWatermarkImageCommand::Flip()
{
    MVWatermarkOption& w = m_score.watermark;
    if (w.bShowImage != m_enabled) {
        std::swap(w.bShowImage, m_enabled);
        w.cachedImage.Destroy();
    }
    if (std::strncmp(w.szImagePath, m_path, sizeof m_path) != 0) {
        char former[260];
        MVTextCopyField(former, w.szImagePath);
        // Set through the option's own method instead of a plain copy; the former path has to be
        // saved first because the call replaces it.
        w.SetWatermarkImagePath(m_path);
        MVTextCopyField(m_path, former);
    }
    if (w.imageHorizontalAlignment != m_alignmentX)
        std::swap(w.imageHorizontalAlignment, m_alignmentX);
    if (w.imageVerticalAlignment != m_alignmentY)
        std::swap(w.imageVerticalAlignment, m_alignmentY);
    // A new opacity drops the cached image, while alignment and size are exchanged without
    // touching it.
    if (w.imageOpacity != m_opacity) {
        std::swap(w.imageOpacity, m_opacity);
        w.cachedImage.Destroy();
    }
    if (w.imageSize != m_resize)
        std::swap(w.imageSize, m_resize);
}

void MVSetWatermarkDisplayCommand::Flip() { std::swap(m_score.watermark.bShowInEditor, m_display); }

namespace {

bool MVTextValidPlacement(LAlignmentX x, LAlignmentY y, uint32_t percent, uint32_t otherPercent)
{
    // The percentages are unsigned, so only the upper bound needs a test. The alignments are
    // checked as ranges, which relies on the order of the enumerators.
    return x >= kAlignmentXLeft && x <= kAlignmentXRight && y >= kAlignmentYTop && y <= kAlignmentYBottom &&
           percent <= 100 && otherPercent <= 100;
}

} // namespace

MVCommand* MVSetImageWatermarkExecution(MVScore& score, bool enabled, const char* path, LAlignmentX x,
                                        LAlignmentY y, uint32_t opacity, uint32_t resize)
{
    if (!MVTextValidPlacement(x, y, opacity, resize))
        return nullptr;
    return new (std::nothrow) MVSetWatermarkImageCommand(score, enabled, path, x, y, opacity, resize);
}

MVCommand* MVSetTextWatermarkExecution(MVScore& score, bool enabled, const char* text, const LGuiColor& colour,
                                       const LFontAttributes& font, LAlignmentX x, LAlignmentY y, uint32_t opacity,
                                       bool diagonal)
{
    // A text watermark has no resize percentage; the 0 passes the second check.
    if (!MVTextValidPlacement(x, y, opacity, 0))
        return nullptr;
    return new (std::nothrow) MVSetWatermarkTextCommand(score, enabled, text, colour, font, x, y, opacity, diagonal);
}

// --- Fonts -------------------------------------------------------------------

bool MVIsFontInstalled(const LFontAttributes& font)
{
    // With no font installed the iterator reads "", which names no family.
    if (!font.szFamily[0])
        return false;
    // The loop tests the current family before it advances, since the iterator already stands on
    // an entry when it is built.
    LFontsInstalledIterator it;
    do {
        if (std::strcmp(*it, font.szFamily) == 0)
            return true;
    } while (it.Next());
    return false;
}
