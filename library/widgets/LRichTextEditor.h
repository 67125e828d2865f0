#pragma once

#include <cstdint>

#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "library/views/LView.h"
#include "library/widgets/LFormattedText.h"
#include "library/widgets/LRichTextArea.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LKeyHandler.h"

class LMacWindow;
class LPaintContext;
using LWindow = LMacWindow;

// Makes a rich text area an editable field drawn by its owner: caret and
// selection as byte positions, keys, typed text, mouse and input-method
// events as edits, the clipboard as RTF with a plain-text alternative,
// and messages to the owner window about every change.
class LRichTextEditor {
public:
    explicit LRichTextEditor(LRichTextArea& area);
    LRichTextEditor(const LRichTextEditor&) = delete;
    LRichTextEditor& operator=(const LRichTextEditor&) = delete;
    ~LRichTextEditor();

    void SetWindow(LWindow* window, int caretMessage, int textMessage);
    void SetWindowIMEPositionHandler(int message) { m_imePositionMessage = message; }
    void IMESetUnderlineThickness(float thickness) { m_underlineThickness = thickness; }

    void SetBounds(const LBoundingBox2T<float>& box) { m_box = box; }
    // Stretched down to the text's height when the text is taller.
    LBoundingBox2T<float> GetBounds();

    void EvLButtonDown(const LPointTemplate<float>& point);
    void EvMouseMove(const LPointTemplate<float>& point);
    void EvLButtonUp();
    // True when the key was handled.
    bool EvKeyDown(LKey key);
    void EvChar(const char* text);
    void EvIMEChanged(const LKeyIMEEventData& data);

    void AddString(const char* text);
    void AddFormattedText(const LFormattedText& formatted);
    void DeleteText(bool backward);
    void SelectAll();
    void Cut();
    void Copy();
    void Paste();
    void PastePlainText();

    // The format of the next inserted text.
    void SetFont(const char* name);
    void SetFontSize(float points);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetUnderline(bool on);

    void MoveCursorLeft(bool extend);
    void MoveCursorRight(bool extend);
    void MoveCursorLeftWord(bool extend);
    void MoveCursorRightWord(bool extend);
    void MoveCursorUp(bool extend);
    void MoveCursorDown(bool extend);
    void MoveCursorHome(bool extend);
    void MoveCursorEnd(bool extend);
    void MoveCursorFirst(bool extend);
    void MoveCursorLast(bool extend);
    void MoveCursor(const LPointTemplate<float>& point, bool extend);
    void MoveCursor(uint64_t index);

    void Paint(LPaintContext& context);
    static float GetScaleX(const LPaintContext& context);

    void tmntfTimer();

    int64_t GetCaret() const { return m_caret; }
    int64_t GetAnchor() const { return m_anchor; }
    bool HasSelection() const { return m_anchor >= 0 && m_anchor != m_caret; }
    bool IsCompositionPending() const { return m_compositionPending; }
    int32_t GetCompositionStart() const { return m_compositionStart; }
    int32_t GetCompositionEnd() const { return m_compositionEnd; }
    bool IsBlinkHidden() const { return m_blinkHidden; }
    float GetUnderlineThickness() const { return m_underlineThickness; }
    float GetPreferredX() const { return m_preferredX; }
    const LFormattedTextStateIndependent& GetPendingFormat() const { return m_pending; }
    bool IsPendingFormatCaptured() const { return m_formatCaptured; }
    const LPointTemplate<int>& GetIMEWindowPosition() const { return m_imePosition; }

private:
    void BeginMove(bool extend);
    void EndMove(bool restartBlink, bool setPreferredX);
    void ReplaceRange(uint64_t from, uint64_t to, const char* text, const LFormattedText* formatted);
    void SelectionRange(uint64_t& from, uint64_t& to) const;
    uint64_t PreviousChar(uint64_t index) const;
    uint64_t NextChar(uint64_t index) const;
    void Relayout();
    void UseCursorFormat();
    void SendCaretMessage();
    void SendTextMessage();
    void Send(int message, long first, long second);
    void LocateAdjacentVerticalIndex(bool down);
    void EndComposition(const LKeyIMEEventData* committed);
    void IMEDrawClauseUnderline(LPaintContext& context);
    // x of the character at the index, its width and its line's bottom.
    bool CharGeometry(uint64_t index, float& x, float& width, float& bottom) const;

    LRichTextArea& m_area; // not owned
    LBoundingBox2T<float> m_box;
    int64_t m_caret = 0;
    int64_t m_anchor = -1;
    bool m_caretShown = true;
    float m_preferredX = 0;
    bool m_mouseSelecting = false;
    bool m_compositionPending = false;
    int32_t m_compositionStart = -1;
    int32_t m_compositionEnd = -1;
    int32_t m_imeCaret = 0;
    LVector<int32_t> m_clauses;
    LPointTemplate<int> m_imePosition;
    int32_t m_imePositionReport[2] = {}; // what the position message points to
    float m_underlineThickness = 1;
    bool m_imeUsed = false;
    LTimerCallBack<LRichTextEditor> m_blinkTimer{*this};
    bool m_blinkHidden = false;
    LFormattedTextStateIndependent m_pending;
    bool m_formatSet = false;
    bool m_firstFormatApplied = false;
    bool m_formatCaptured = false;
    LWindow* m_window = nullptr;
    int m_caretMessage = -1;
    int m_textMessage = -1;
    int m_imePositionMessage = -1;
    LGuiSolidBrush m_caretBrush{LGuiColorAlpha{0, 0, 0, 255}};
    LGuiSolidBrush m_selectionBrush{LGuiColorAlpha{0xC000, 0xC000, 0xC000, 192}};
};
