/*
 * Turns keyboard, mouse and input-method events into edits and caret moves on an LRichTextArea,
 * and paints the selection, the caret and the composition underlines over it; the text itself is
 * not drawn here. Caret and anchor are byte positions in UTF-8 text, and an anchor of -1 means no
 * selection. An edit replaces the range between them, lays the area out again and then sends the
 * text and caret messages to the window. Formats chosen without typing wait in a pending state
 * that the next AddString applies. Positions, lines and segments come from the area's last layout,
 * so Relayout has to run after a change before they are asked for.
 */
#include "library/widgets/LRichTextEditor.h"

#include <cmath>
#include <cstring>

#include "library/widgets/LRtf.h"
#include "mac/windows/LClipboard.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

constexpr double kLRichTextEditorBlinkSeconds = 0.5;

// True for the second and later bytes of a UTF-8 character: in C3 A9 only A9 matches. PreviousChar
// and NextChar use it to keep the caret off the inside of a character.
bool LRichTextEditorIsContinuation(char c)
{
    // Where char is signed, A9 would be negative and fail the range test without this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 && u <= 0xBF;
}

} // namespace

// LRichTextArea cannot be copied, so the editor works on the caller's object, which has to outlive
// it.
LRichTextEditor::LRichTextEditor(LRichTextArea& area) : m_area(area)
{
    m_blinkTimer.Install(kLRichTextEditorBlinkSeconds);
}

LRichTextEditor::~LRichTextEditor()
{
    m_blinkTimer.Remove();
}

void LRichTextEditor::SetWindow(LWindow* window, int caretMessage, int textMessage)
{
    m_window = window;
    m_caretMessage = caretMessage;
    m_textMessage = textMessage;
    // Rounded to whole pixels: a character height of 15 gives 7.5 and so 8. Without a window the
    // former thickness stays.
    if (window)
        m_underlineThickness = std::round(window->GetCharHeightPixels() * 0.5f);
}

// The box grows downwards when the text is taller than it: with a height of 40 and text of 55,
// bottom becomes top + 55. Only the returned copy grows; m_box keeps the size that the layout is
// made for.
LBoundingBox2T<float> LRichTextEditor::GetBounds()
{
    // GetHeight answers from the last layout, so that has to be current first.
    Relayout();
    LBoundingBox2T<float> box = m_box;
    const float height = m_area.GetHeight();
    if (height > box.GetHeight())
        box.bottom = box.top + height;
    return box;
}

void LRichTextEditor::Relayout()
{
    m_area.FindSegments(m_box.GetWidth(), m_box.GetHeight());
}

// Does nothing until SetWindow has supplied a window, so edits and moves work without one.
void LRichTextEditor::Send(int message, long first, long second)
{
    // Id -1 would reach the window as a command.
    if (m_window && message >= 0)
        LMacWindow::SendInterWinMessage(m_window->GetRootView(), message, first, second);
}

void LRichTextEditor::SendCaretMessage()
{
    Send(m_caretMessage, 0, 0);
}

void LRichTextEditor::SendTextMessage()
{
    Send(m_textMessage, 0, 0);
}

void LRichTextEditor::tmntfTimer()
{
    // Once the owner is gone nothing is left to blink for.
    if (!m_window || !m_window->IsWindowValid())
        return;
    // Each tick flips the caret and asks for a repaint, so one full blink takes two ticks, a
    // second in all.
    m_blinkHidden = !m_blinkHidden;
    SendCaretMessage();
    // Every tick arms the next one itself; the early return above therefore ends the blinking.
    m_blinkTimer.Install(kLRichTextEditorBlinkSeconds);
}

// --- Editing ---------------------------------------------------------------------------------

void LRichTextEditor::SelectionRange(uint64_t& from, uint64_t& to) const
{
    // Puts caret and anchor in order and clips both to the text: caret 3, anchor 8 and length 5
    // give 3..5. Without an anchor both ends are the caret, and callers take from == to as
    // "nothing selected".
    const uint64_t length = m_area.GetTextLength();
    uint64_t caret = m_caret < 0 ? 0 : uint64_t(m_caret);
    uint64_t anchor = m_anchor < 0 ? caret : uint64_t(m_anchor);
    if (caret > length)
        caret = length;
    if (anchor > length)
        anchor = length;
    from = caret < anchor ? caret : anchor;
    to = caret < anchor ? anchor : caret;
}

// Steps back one byte, then on over continuation bytes to the lead byte. In "aé" (61 C3 A9) index
// 3 goes to 2, finds A9 and ends at 1. At 0 it stays there.
uint64_t LRichTextEditor::PreviousChar(uint64_t index) const
{
    const char* text = m_area.GetString();
    if (index > m_area.GetTextLength())
        index = m_area.GetTextLength();
    if (index == 0)
        return 0;
    --index;
    while (index > 0 && LRichTextEditorIsContinuation(text[index]))
        --index;
    return index;
}

// The counterpart of PreviousChar: in "aé" index 1 passes A9 at 2 and ends at 3, the text's
// length. At or beyond the end it returns the length.
uint64_t LRichTextEditor::NextChar(uint64_t index) const
{
    const uint64_t length = m_area.GetTextLength();
    const char* text = m_area.GetString();
    if (index >= length)
        return length;
    ++index;
    while (index < length && LRichTextEditorIsContinuation(text[index]))
        ++index;
    return index;
}

// Replaces the selection, or inserts at the caret when there is none. A null or empty text still
// removes the selection.
void LRichTextEditor::AddString(const char* text)
{
    if (!text)
        text = "";
    uint64_t from = 0, to = 0;
    SelectionRange(from, to);
    // A refused change leaves caret, anchor and pending format as they were, and no message goes
    // out.
    if (!m_area.AlterText(from, to - from, text))
        return;
    const uint64_t length = std::strlen(text);
    // The pending format applies if it was captured since the last insertion, or if one was set
    // and none has been applied yet. The second case lets a format set at the beginning survive
    // caret moves that clear m_formatCaptured.
    if (m_formatCaptured || (m_formatSet && !m_firstFormatApplied)) {
        // Only possible after AlterText, since the range covers the bytes just inserted.
        m_area.SetState(m_pending, from, from + length);
        m_firstFormatApplied = true;
        m_formatCaptured = false;
    }
    // Caret, anchor and layout are brought up to date before the messages, so whoever handles them
    // finds a consistent state.
    m_caret = int64_t(from + length);
    m_anchor = -1;
    Relayout();
    SendTextMessage();
    SendCaretMessage();
}

// Like AddString, but the inserted text brings its own formats, so the pending one is dropped
// instead of applied.
void LRichTextEditor::AddFormattedText(const LFormattedText& formatted)
{
    uint64_t from = 0, to = 0;
    SelectionRange(from, to);
    if (!m_area.AlterText(from, to - from, formatted))
        return;
    m_caret = int64_t(from + formatted.GetTextLength());
    m_anchor = -1;
    Relayout();
    SendTextMessage();
    SendCaretMessage();
    m_formatCaptured = false;
}

// Removes the selection if there is one, and the direction then plays no part. Otherwise it takes
// one whole character: in "aé" with the caret at 3, backward removes bytes 1..3. At the text's
// start or end it returns without a message.
void LRichTextEditor::DeleteText(bool backward)
{
    uint64_t from = 0, to = 0;
    SelectionRange(from, to);
    if (from == to) {
        if (backward) {
            if (from == 0)
                return;
            from = PreviousChar(from);
        } else {
            if (to >= m_area.GetTextLength())
                return;
            to = NextChar(to);
        }
    }
    m_area.AlterText(from, to - from, nullptr);
    m_caret = int64_t(from);
    m_anchor = -1;
    // The text around the caret has changed, so the next format setter reads the state there
    // afresh.
    m_formatCaptured = false;
    Relayout();
    SendTextMessage();
    SendCaretMessage();
}

void LRichTextEditor::SelectAll()
{
    m_anchor = 0;
    m_caret = int64_t(m_area.GetTextLength());
    SendCaretMessage();
}

// Puts the selection on the clipboard both as RTF and as plain text, so a receiver without RTF can
// still paste it.
void LRichTextEditor::Copy()
{
    if (!HasSelection())
        return;
    uint64_t from = 0, to = 0;
    SelectionRange(from, to);
    // The area hands over ownership. The object has to live until its plain text has been passed
    // on below, and is then deleted here.
    LFormattedText* extracted = m_area.GetFormattedText(from, to);
    if (!extracted)
        return;
    LStringLongTemplate<char> rtf;
    LRtfControlStreamWriter writer(extracted, &rtf);
    writer.Write();
    LClipboardCopyRTF(rtf.GetString(), extracted->GetPlainText());
    delete extracted;
}

void LRichTextEditor::Cut()
{
    if (!HasSelection())
        return;
    // Copying comes first because DeleteText clears the selection.
    Copy();
    DeleteText(true);
}

// Prefers RTF and falls back to plain text when there is none, when it cannot be fetched or when
// it yields no text.
void LRichTextEditor::Paste()
{
    if (LClipboardHasRTF()) {
        LStringLongTemplate<char> rtf;
        if (LClipboardPasteRTF(rtf)) {
            LFormattedText formatted;
            // What was read before an error is still worth pasting.
            LRTFToFormattedText(rtf.GetString(), &formatted);
            if (formatted.GetTextLength()) {
                AddFormattedText(formatted);
                return;
            }
        }
    }
    PastePlainText();
}

// Goes through AddString, so the text takes the pending format. An empty clipboard text is stopped
// here, as AddString would otherwise delete the selection for it.
void LRichTextEditor::PastePlainText()
{
    LStringLongTemplate<char> text;
    if (LClipboardPasteText(text) && text.GetLength())
        AddString(text.GetString());
}

// --- Pending format --------------------------------------------------------------------------

void LRichTextEditor::UseCursorFormat()
{
    // The format at the caret is read only once, and the setters then change single fields of it.
    // SetBold followed by SetItalic thus gives both, with font and size taken from the text.
    // Nothing in the text changes until AddString runs.
    if (!m_formatCaptured) {
        m_pending = m_area.GetStateIndependent(m_caret);
        m_formatCaptured = true;
    }
    m_formatSet = true;
}

void LRichTextEditor::SetFont(const char* name)
{
    UseCursorFormat();
    // strncpy writes no terminator when the name fills all 259 bytes, hence the explicit zero
    // behind them. A null name becomes an empty one.
    std::strncpy(m_pending.fontName, name ? name : "", 259);
    m_pending.fontName[259] = 0;
}

void LRichTextEditor::SetFontSize(float points)
{
    UseCursorFormat();
    // Stored in half points, with the rest cut off: 10.5 becomes 21, and 10.3 becomes 20.
    m_pending.size = int32_t(points * 2);
}

void LRichTextEditor::SetBold(bool on)
{
    UseCursorFormat();
    m_pending.bold = on ? 1 : 0;
}

void LRichTextEditor::SetItalic(bool on)
{
    UseCursorFormat();
    m_pending.italic = on ? 1 : 0;
}

void LRichTextEditor::SetUnderline(bool on)
{
    UseCursorFormat();
    m_pending.underline = on ? 1 : 0;
}

// --- Caret moves -----------------------------------------------------------------------------

void LRichTextEditor::BeginMove(bool extend)
{
    // Has to run before m_caret changes, because the anchor takes the old caret. An existing
    // anchor stays: from 4, two extended steps right give anchor 4 and caret 6.
    if (extend) {
        if (m_anchor < 0)
            m_anchor = m_caret;
    } else {
        m_anchor = -1;
    }
    // The pending format belongs to the place where it was chosen, so moving a visible caret away
    // gives it up.
    if (m_caretShown)
        m_formatCaptured = false;
}

void LRichTextEditor::EndMove(bool restartBlink, bool setPreferredX)
{
    // Makes the caret visible at once, so it does not vanish in the middle of repeated moves.
    if (restartBlink) {
        m_blinkHidden = false;
        m_blinkTimer.Install(kLRichTextEditorBlinkSeconds);
    }
    // Up and down pass false here. They keep the x of the last horizontal move, so the caret
    // returns to its column after crossing a shorter line.
    if (setPreferredX)
        m_preferredX = m_area.FindPosition(uint64_t(m_caret)).x;
    SendCaretMessage();
}

void LRichTextEditor::MoveCursorLeft(bool extend)
{
    BeginMove(extend);
    m_caret = int64_t(PreviousChar(uint64_t(m_caret)));
    EndMove(true, true);
}

void LRichTextEditor::MoveCursorRight(bool extend)
{
    BeginMove(extend);
    m_caret = int64_t(NextChar(uint64_t(m_caret)));
    EndMove(true, true);
}

// Goes back to the nearest segment start that follows a space or line feed, or to 0. With "one
// two" split into segments 0..4, 4..6 and 6..7, a caret at 6 steps to 5, finds the segment
// starting at 4 with a space before it, and stops at 4.
void LRichTextEditor::MoveCursorLeftWord(bool extend)
{
    BeginMove(extend);
    const char* text = m_area.GetString();
    uint64_t position = uint64_t(m_caret) < m_area.GetTextLength() ? uint64_t(m_caret) : m_area.GetTextLength();
    if (position > 0) {
        const LRichTextAreaSegment* segment = m_area.GetSegment(position);
        // On a segment's start the search would find that same start and not move, so it begins
        // one character earlier.
        if (!segment || segment->start == position)
            position = PreviousChar(position);
        // Segment starts inside a word are crossed.
        for (;;) {
            segment = m_area.GetSegment(position);
            if (!segment || segment->start == 0) {
                position = 0;
                break;
            }
            const char before = text[segment->start - 1];
            if (before == ' ' || before == '\n') {
                position = segment->start;
                break;
            }
            // Lands in front of the segment just checked, so each round gets closer to 0 and the
            // loop ends.
            position = PreviousChar(segment->start);
        }
    }
    m_caret = int64_t(position);
    EndMove(true, true);
}

// Goes forward to the first segment end that has a space or line feed before it or a line feed
// behind it, or else to the text's end. From 1 in "one two" with a segment 0..4, the last byte is
// the space, so the caret stops at 4, in front of "two".
void LRichTextEditor::MoveCursorRightWord(bool extend)
{
    BeginMove(extend);
    const char* text = m_area.GetString();
    const uint64_t length = m_area.GetTextLength();
    uint64_t position = uint64_t(m_caret) < length ? uint64_t(m_caret) : length;
    if (position < length) {
        bool atEnd = false;
        for (uint64_t i = 0; i < m_area.GetSegmentCount(); ++i)
            if (position > 0 && m_area.GetSegmentAt(i).end == position)
                atEnd = true;
        if (atEnd)
            position = NextChar(position);
        // Segment ends inside a word are crossed.
        while (position < length) {
            const LRichTextAreaSegment* segment = m_area.GetSegment(position);
            // Sending the last segment to the text's end keeps text[end] below inside the text. An
            // end not beyond position would stall the loop, so it leads to the text's end too.
            if (!segment || segment->end >= length || segment->end <= position) {
                position = length;
                break;
            }
            const uint64_t end = segment->end;
            const char last = text[end - 1];
            if (last == ' ' || last == '\n' || text[end] == '\n') {
                position = end;
                break;
            }
            position = end;
        }
    }
    m_caret = int64_t(position);
    EndMove(true, true);
}

void LRichTextEditor::LocateAdjacentVerticalIndex(bool down)
{
    // Moves the caret one line up or down, as close as possible to m_preferredX. On the first or
    // last line it stays where it is.
    const LRichTextAreaSegment* segment = m_area.GetSegment(uint64_t(m_caret));
    if (!segment)
        return;
    const uint64_t line = segment->line;
    if ((!down && line == 0) || (down && line + 1 >= m_area.GetLineCount()))
        return;
    const LRichTextAreaLine& next = m_area.GetLine(down ? line + 1 : line - 1);
    // A line without segments has nothing to put the caret in.
    if (next.firstSegment < 0 || uint64_t(next.lastSegment) >= m_area.GetSegmentCount())
        return;
    // Takes the first segment whose successor starts at or beyond the wanted x, and otherwise the
    // last one. With the line at x 10 and segments at 0, 30 and 70, an x of 50 fails against 40
    // and passes against 80, so the second is chosen.
    uint64_t chosen = uint64_t(next.lastSegment);
    for (uint64_t i = uint64_t(next.firstSegment); i < uint64_t(next.lastSegment); ++i)
        if (next.x + m_area.GetSegmentAt(i + 1).x >= m_preferredX) {
            chosen = i;
            break;
        }
    m_caret = int64_t(m_area.FindIndex(m_preferredX, m_area.GetSegmentAt(chosen)));
}

void LRichTextEditor::MoveCursorUp(bool extend)
{
    BeginMove(extend);
    LocateAdjacentVerticalIndex(false);
    EndMove(true, false);
}

void LRichTextEditor::MoveCursorDown(bool extend)
{
    BeginMove(extend);
    LocateAdjacentVerticalIndex(true);
    EndMove(true, false);
}

// Goes to the start of the laid-out line, so in a wrapped paragraph each line has its own.
void LRichTextEditor::MoveCursorHome(bool extend)
{
    BeginMove(extend);
    if (const LRichTextAreaSegment* segment = m_area.GetSegment(uint64_t(m_caret))) {
        const LRichTextAreaLine& line = m_area.GetLine(segment->line);
        m_caret = m_area.GetSegmentAt(uint64_t(line.firstSegment)).start;
    }
    EndMove(false, true);
}

// Goes to the end of the laid-out line. For "ab\ncd" the first line ends at byte 3, and the caret
// is put at 2.
void LRichTextEditor::MoveCursorEnd(bool extend)
{
    BeginMove(extend);
    if (const LRichTextAreaSegment* segment = m_area.GetSegment(uint64_t(m_caret))) {
        const LRichTextAreaLine& line = m_area.GetLine(segment->line);
        const LRichTextAreaSegment& last = m_area.GetSegmentAt(uint64_t(line.lastSegment));
        uint64_t end = last.end;
        // In front of the line feed: behind it is the next line.
        if (end > last.start && m_area.GetString()[end - 1] == '\n')
            --end;
        m_caret = int64_t(end);
    }
    EndMove(false, true);
}

void LRichTextEditor::MoveCursorFirst(bool extend)
{
    BeginMove(extend);
    m_caret = 0;
    EndMove(false, true);
}

void LRichTextEditor::MoveCursorLast(bool extend)
{
    BeginMove(extend);
    m_caret = int64_t(m_area.GetTextLength());
    EndMove(false, true);
}

void LRichTextEditor::MoveCursor(const LPointTemplate<float>& point, bool extend)
{
    const int64_t old = m_caret;
    // Saved first because BeginMove may clear it; it is put back below if the click changes
    // nothing.
    const bool captured = m_formatCaptured;
    BeginMove(extend);
    const LPointTemplate<float> relative{point.x - m_box.left, point.y - m_box.top};
    // Takes the pointer's x and not the caret's, so a click to the right of a short line keeps
    // that column for up and down. EndMove would overwrite it and is therefore not used.
    m_preferredX = relative.x;
    uint64_t index = m_area.FindIndex(relative);
    if (index > m_area.GetTextLength())
        index = m_area.GetTextLength();
    m_caret = int64_t(index);
    // A click that changes nothing keeps the pending format.
    if (m_caret == old && !HasSelection())
        m_formatCaptured = captured;
    SendCaretMessage();
}

void LRichTextEditor::MoveCursor(uint64_t index)
{
    BeginMove(false);
    m_caret = int64_t(index < m_area.GetTextLength() ? index : m_area.GetTextLength());
    EndMove(false, true);
}

// --- Input -----------------------------------------------------------------------------------

void LRichTextEditor::EvLButtonDown(const LPointTemplate<float>& point)
{
    MoveCursor(point, LKeyHandler::IsKeyPressed(LKey(kLKeyShift)));
    m_mouseSelecting = true;
}

// The button press set the caret. The first move then makes that the anchor through BeginMove,
// unless a shift click already had one, and the selection follows the pointer.
void LRichTextEditor::EvMouseMove(const LPointTemplate<float>& point)
{
    if (m_mouseSelecting)
        MoveCursor(point, true);
}

void LRichTextEditor::EvLButtonUp()
{
    m_mouseSelecting = false;
}

// Returns true when the key was used here. Values are compared whole, so a combination with a
// further modifier is not taken. For the move keys shift means extending the selection. A space is
// inserted here only once a composition has been started in this editor and none is pending.
bool LRichTextEditor::EvKeyDown(LKey key)
{
    const unsigned k = key.GetValue();
    if (k == (kLKeyCommand | 'A'))
        SelectAll();
    else if (k == (kLKeyCommand | 'C'))
        Copy();
    else if (k == (kLKeyCommand | 'V'))
        Paste();
    else if (k == (kLKeyCommand | 'X'))
        Cut();
    else if (k == LKeyValueOfCode(kLKeyCodeReturn))
        AddString("\n");
    else if (k == LKeyValueOfCode(kLKeyCodeTab)) {
        // A tab becomes five spaces. The first replaces the selection, and the others follow at
        // the caret.
        for (int i = 0; i < 5; ++i)
            AddString(" ");
    } else if (k == LKeyValueOfCode(kLKeyCodeDelete))
        DeleteText(true);
    else if (k == LKeyValueOfCode(kLKeyCodeDelete, kLKeyCommand)) {
        // Extending selects back to the word's start, and DeleteText then removes that range.
        MoveCursorLeftWord(true);
        DeleteText(true);
    } else if (k == LKeyValueOfCode(kLKeyCodeForwardDelete))
        DeleteText(false);
    else if (k == LKeyValueOfCode(kLKeyCodeHome) || k == LKeyValueOfCode(kLKeyCodeHome, kLKeyShift))
        MoveCursorHome(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeHome, kLKeyCommand) ||
             k == LKeyValueOfCode(kLKeyCodeHome, kLKeyCommand | kLKeyShift))
        MoveCursorFirst(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeEnd) || k == LKeyValueOfCode(kLKeyCodeEnd, kLKeyShift))
        MoveCursorEnd(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeEnd, kLKeyCommand) ||
             k == LKeyValueOfCode(kLKeyCodeEnd, kLKeyCommand | kLKeyShift))
        MoveCursorLast(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeLeft) || k == LKeyValueOfCode(kLKeyCodeLeft, kLKeyShift))
        MoveCursorLeft(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeLeft, kLKeyCommand) ||
             k == LKeyValueOfCode(kLKeyCodeLeft, kLKeyCommand | kLKeyShift))
        MoveCursorLeftWord(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeRight) || k == LKeyValueOfCode(kLKeyCodeRight, kLKeyShift))
        MoveCursorRight(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeRight, kLKeyCommand) ||
             k == LKeyValueOfCode(kLKeyCodeRight, kLKeyCommand | kLKeyShift))
        MoveCursorRightWord(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeDown) || k == LKeyValueOfCode(kLKeyCodeDown, kLKeyShift))
        MoveCursorDown(k & kLKeyShift);
    else if (k == LKeyValueOfCode(kLKeyCodeUp) || k == LKeyValueOfCode(kLKeyCodeUp, kLKeyShift))
        MoveCursorUp(k & kLKeyShift);
    else if (k == ' ' && m_imeUsed && !m_compositionPending)
        AddString(" ");
    else
        return false;
    return true;
}

// Receives typed text. While a composition is pending, its provisional string is removed first and
// this text takes its place.
void LRichTextEditor::EvChar(const char* text)
{
    // Control characters are keys, not text.
    if (!text || static_cast<unsigned char>(text[0]) < 32 || text[0] == 127)
        return;
    if (m_compositionPending) {
        if (m_compositionStart >= 0 && m_compositionEnd >= m_compositionStart) {
            m_anchor = m_compositionStart;
            m_caret = m_compositionEnd;
            DeleteText(true);
        }
        m_compositionPending = false;
        m_compositionStart = m_compositionEnd = -1;
    }
    AddString(text);
}

// Finishes a composition. Committed data replaces the provisional string; otherwise, also with
// null data, that string stays as ordinary text and the caret goes to its end. The composition
// range is cleared either way.
void LRichTextEditor::EndComposition(const LKeyIMEEventData* data)
{
    if (m_compositionStart >= 0 && m_compositionEnd >= m_compositionStart) {
        if (data && data->committed) {
            m_anchor = m_compositionStart;
            m_caret = m_compositionEnd;
            // With an empty range DeleteText would remove the character in front of the caret.
            if (HasSelection())
                DeleteText(true);
            // The length is limited by the first zero byte, by data->length and by 259, whichever
            // comes first.
            const LStringLongTemplate<char> text(data->text, 0,
                                                 strnlen(data->text, data->length < 259 ? data->length : 259));
            AddString(text.GetString());
        } else {
            m_anchor = -1;
            m_caret = m_compositionEnd <= int64_t(m_area.GetTextLength()) ? m_compositionEnd
                                                                            : int64_t(m_area.GetTextLength());
            SendCaretMessage();
        }
    }
    m_compositionPending = false;
    m_compositionStart = m_compositionEnd = -1;
}

// A start event clears the old range and the selection, each string event replaces the previous
// string in the text, and the end event goes to EndComposition. Clause boundaries and caret
// position are only stored, for Paint to use.
void LRichTextEditor::EvIMEChanged(const LKeyIMEEventData& data)
{
    switch (data.kind) {
    case LKeyIMEEventData::kCompositionStart:
        m_imeUsed = true;
        m_compositionPending = false;
        m_compositionStart = m_compositionEnd = -1;
        if (HasSelection())
            DeleteText(true);
        break;
    case LKeyIMEEventData::kCompositionString: {
        // The first string opens the range at the caret.
        if (m_compositionStart < 0 || m_compositionEnd < m_compositionStart) {
            m_compositionStart = m_compositionEnd = int32_t(m_caret);
        }
        const uint64_t length = strnlen(data.text, data.length < 259 ? data.length : 259);
        const LStringLongTemplate<char> text(data.text, 0, length);
        // Selects the previous string so that AddString replaces it. From caret 10, "ka" is
        // inserted as 10..12, and a following "kan" replaces that and makes the range 10..13.
        m_anchor = m_compositionStart;
        m_caret = m_compositionEnd;
        AddString(text.GetString());
        const int64_t start = m_compositionStart;
        const int64_t limit = int64_t(m_area.GetTextLength());
        auto clip = [&](int64_t v) { return v < limit ? v : limit; };
        // The event counts its positions from the string's start, so the composition's start is
        // added and the sum is clipped to the text.
        m_caret = clip(start + int64_t(data.caret < length ? data.caret : length));
        // A selection within the string takes precedence over the caret position set above.
        if (data.selectionStart < data.selectionEnd && data.selectionEnd <= length) {
            m_anchor = clip(start + data.selectionStart);
            m_caret = clip(start + data.selectionEnd);
        }
        m_compositionEnd = int32_t(clip(start + int64_t(text.GetLength())));
        m_compositionPending = !data.committed;
        // Needs the new m_compositionEnd, because EndComposition replaces the range start..end
        // with the final text.
        if (data.committed)
            EndComposition(&data);
        SendCaretMessage();
        break;
    }
    case LKeyIMEEventData::kResultOrEnd:
        EndComposition(&data);
        break;
    case LKeyIMEEventData::kClauses:
        m_clauses = data.clauses;
        break;
    case LKeyIMEEventData::kCaretPosition:
        m_imeCaret = int32_t(data.caret);
        break;
    default:
        break;
    }
}

// --- Painting --------------------------------------------------------------------------------

float LRichTextEditor::GetScaleX(const LPaintContext& context)
{
    LMatrix<float> m;
    LPaintSurface::TransformGet(context, m);
    // The length of the transformed x axis, which a rotation does not change: an axis of (0, 2, 0)
    // gives 2.
    return std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
}

// Gives a character's left edge, its width and its line's bottom, relative to the box. The outputs
// are valid only when it returns true.
bool LRichTextEditor::CharGeometry(uint64_t index, float& x, float& width, float& bottom) const
{
    const LRichTextAreaSegment* segment = m_area.GetSegment(index);
    if (!segment || segment->line >= m_area.GetLineCount())
        return false;
    x = m_area.FindPosition(index).x;
    width = m_area.FindPosition(NextChar(index)).x - x;
    const LRichTextAreaSegment* next = m_area.GetSegment(NextChar(index));
    // The width is the distance to the next character, which means nothing when that one is on
    // another line.
    if (!next || next->line != segment->line || width < 0)
        width = 0;
    bottom = m_area.GetLine(segment->line).bottom;
    return true;
}

// Neighbouring entries in m_clauses bound one clause, in bytes from the composition's start: 0, 6,
// 9 with a start of 20 give 20..26 and 26..29.
void LRichTextEditor::IMEDrawClauseUnderline(LPaintContext& context)
{
    const LGuiSolidBrush black(LGuiColorAlpha{0, 0, 0, 255});
    const uint64_t length = m_area.GetTextLength();
    for (uint64_t i = 0; i + 1 < m_clauses.GetCount(); ++i) {
        const int32_t cs = m_clauses[i], ce = m_clauses[i + 1];
        if (cs < 0 || !(cs < ce))
            continue;
        const uint64_t start = uint64_t(m_compositionStart) + uint64_t(cs);
        const uint64_t end = uint64_t(m_compositionStart) + uint64_t(ce);
        if (end > length)
            continue;
        // The clause holding the input caret gets the thick line. A caret on a boundary belongs to
        // the clause behind it: with 0, 6, 9 a caret at 6 marks the second. At 9 no clause
        // follows, so the last one takes it.
        const bool current = m_imeCaret >= cs && (m_imeCaret < ce || (i + 2 == m_clauses.GetCount() && m_imeCaret == ce));
        const float width = current ? m_underlineThickness : 1.0f;
        const uint64_t lastChar = PreviousChar(end);
        float x0, w0, b0, x1, w1, b1;
        if (!CharGeometry(start, x0, w0, b0) || !CharGeometry(lastChar, x1, w1, b1))
            continue;
        // Equal bottoms mean that both ends are on one line, so one stroke will do. It is 5 units
        // short at each end, which keeps neighbouring clauses apart.
        if (std::fabs(b0 - b1) <= 1.0f / 8388608.0f) {
            LPaintSurface::DrawLine(context, m_box.left + x0 + 5, m_box.top + b0, m_box.left + x1 + w1 - 5,
                                    m_box.top + b0, black, width, nullptr);
            continue;
        }
        // A clause across several lines is drawn character by character, each at the bottom of its
        // own line. Only its first character is inset.
        for (uint64_t c = start; c < end; c = NextChar(c)) {
            float x, w, b;
            if (!CharGeometry(c, x, w, b))
                continue;
            const float from = c == start ? x + 5 : x;
            LPaintSurface::DrawLine(context, m_box.left + from, m_box.top + b, m_box.left + x + w, m_box.top + b, black,
                                    width, nullptr);
        }
    }
}

void LRichTextEditor::Paint(LPaintContext& context)
{
    Relayout();
    const float offset = m_area.GetVerticalOffset();
    // Moves everything below by the area's vertical alignment. The translation is taken back at
    // the end, so a return in between would leave the caller's context shifted.
    LPaintSurface::TransformTranslate(context, 0, offset);
    const uint64_t length = m_area.GetTextLength();

    if (HasSelection()) {
        uint64_t from = 0, to = 0;
        SelectionRange(from, to);
        const LRichTextAreaSegment* first = m_area.GetSegment(from);
        const LRichTextAreaSegment* last = m_area.GetSegment(to);
        if (first && last && first->line < m_area.GetLineCount() && last->line < m_area.GetLineCount()) {
            const float xs = m_area.FindPosition(from).x, xe = m_area.FindPosition(to).x;
            // A line's top is the bottom of the one before it, and 0 for the first, so the filled
            // lines join without gaps.
            auto top = [&](uint64_t l) { return l == 0 ? 0.0f : m_area.GetLine(l - 1).bottom; };
            auto fill = [&](uint64_t l, float x0, float x1) {
                const float t = top(l);
                LPaintSurface::FillRect(context, m_selectionBrush, m_box.left + x0, m_box.top + t, x1 - x0,
                                        m_area.GetLine(l).bottom - t);
            };
            if (first->line == last->line) {
                fill(first->line, xs, xe);
            } else {
                const LRichTextAreaLine& l0 = m_area.GetLine(first->line);
                // Across lines, the first is filled from the selection's start to the end of its
                // content, those between over their content, and the last up to the selection's
                // end.
                fill(first->line, xs, l0.x + l0.width);
                for (uint64_t l = first->line + 1; l < last->line; ++l)
                    fill(l, m_area.GetLine(l).x, m_area.GetLine(l).x + m_area.GetLine(l).width);
                fill(last->line, m_area.GetLine(last->line).x, xe);
            }
        }
    }

    if (m_caretShown && !m_blinkHidden) {
        // Divided by the scale so that the caret stays 2 wide on the surface: at a scale of 4 it
        // is drawn 0.5 wide.
        const float width = 2 / GetScaleX(context);
        if (length == 0) {
            if (m_area.GetLineCount()) {
                const LRichTextAreaLine& line = m_area.GetLine(0);
                LPaintSurface::DrawLine(context, m_box.left + line.x, m_box.top, m_box.left + line.x,
                                        m_box.top + line.bottom, m_caretBrush, width, nullptr);
            }
        } else if (const LRichTextAreaSegment* segment = m_area.GetSegment(uint64_t(m_caret))) {
            if (segment->line < m_area.GetLineCount()) {
                const float x = m_box.left + m_area.FindPosition(uint64_t(m_caret)).x;
                LPaintSurface::DrawLine(context, x, m_box.top + segment->lineTop, x,
                                        m_box.top + m_area.GetLine(segment->line).bottom, m_caretBrush, width, nullptr);
            }
        }
    }

    if (m_compositionPending && m_window && m_compositionEnd >= 0) {
        if (m_clauses.GetCount())
            IMEDrawClauseUnderline(context);
        const uint64_t end = uint64_t(m_compositionEnd) < length ? uint64_t(m_compositionEnd) : length;
        if (const LRichTextAreaSegment* segment = m_area.GetSegment(end)) {
            if (segment->line < m_area.GetLineCount()) {
                // The reported point lies 18 character widths to the right of the composition's
                // end, at the bottom of its line.
                const float x = m_box.left + m_area.FindPosition(end).x +
                                std::round(18 * m_window->GetCharWidthPixels());
                const float y = m_box.top + m_area.GetLine(segment->line).bottom;
                LMatrix<float> m;
                LPaintSurface::TransformGet(context, m);
                // Applies the context's matrix, with the translation in elements 12 and 13: scale
                // 2 and translation (10, 20) turn (30, 5) into (70, 30). The vertical offset is
                // still part of it, so this has to come before the translation is undone.
                const LPointTemplate<int> position{int(std::lround(m.m[0] * x + m.m[4] * y + m.m[12])),
                                                   int(std::lround(m.m[1] * x + m.m[5] * y + m.m[13]))};
                // Reports only a changed position, so repaints by the blinking caret do not repeat
                // the message.
                if (position.x != m_imePosition.x || position.y != m_imePosition.y) {
                    m_imePosition = position;
                    m_imePositionReport[0] = position.x;
                    m_imePositionReport[1] = position.y;
                    // The message carries the address of the two ints. They are not locals, so the
                    // address stays valid after Paint returns.
                    Send(m_imePositionMessage, long(reinterpret_cast<intptr_t>(m_imePositionReport)), 0);
                }
            }
        }
    }
    LPaintSurface::TransformTranslate(context, 0, -offset);
}
