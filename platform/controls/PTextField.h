#pragma once

#include <cstdint>
#include <string>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PView.h"

class PFont;

// A field of text drawn by itself: a label (not editable, no background)
// or the frame of a one-line input (editable, with a background). The text
// is UTF-8. The typing itself is done by a field editor laid over the
// field while it is edited; the field only keeps and draws the value.
class PTextField : public PView {
public:
    explicit PTextField(PRect frame = PRect{});

    const char* GetStringValue() const { return m_text.c_str(); }
    // Ill-formed UTF-8 is kept as U+FFFD per bad sequence.
    virtual void SetStringValue(const char* text);

    // Null gives the label font at the system size. Retained.
    PFont* GetFont() const { return m_font; }
    void SetFont(PFont* font);
    PColor GetTextColor() const { return m_textColor; }
    void SetTextColor(PColor colour);
    PColor GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(PColor colour);
    bool GetDrawsBackground() const { return m_drawsBackground; }
    void SetDrawsBackground(bool draws);
    bool IsBordered() const { return m_bordered; }
    void SetBordered(bool bordered);
    bool IsBezeled() const { return m_bezeled; }
    void SetBezeled(bool bezeled) { m_bezeled = bezeled; }
    bool IsEditable() const { return m_editable; }
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsSelectable() const { return m_selectable; }
    void SetSelectable(bool selectable) { m_selectable = selectable; }
    PTextAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(PTextAlignment alignment);
    PLineBreakMode GetLineBreakMode() const { return m_lineBreakMode; }
    void SetLineBreakMode(PLineBreakMode mode);
    // One line that scrolls sideways instead of wrapping.
    bool GetScrollsOneLine() const { return m_scrollsOneLine; }
    void SetScrollsOneLine(bool scrolls) { m_scrollsOneLine = scrolls; }
    // A secure field shows a bullet for every character.
    bool IsSecure() const { return m_secure; }
    void SetSecure(bool secure);

    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // Where the text goes inside the bounds: 2 points in from each side.
    virtual PRect GetTitleRect() const;
    // The text as shown (bullets for a secure field).
    std::string GetDisplayedText() const;
    // The same into out (size bytes, zero-terminated, cut at a character
    // when it does not fit); returns its whole length in bytes.
    size_t GetDisplayedText(char* out, size_t size) const;

    // A label: one line centred vertically at the alignment when it fits
    // and the title box is at most 24 points high, else wrapped into the
    // title box. A font given replaces the field's for this drawing.
    void DrawLabel(PGC* gc, PFont* font = nullptr);
    // An input: the background, then (unless told not to) the text on one
    // line, centred vertically and clipped to the title box.
    void DrawField(PGC* gc, PFont* font = nullptr, bool withText = true);
    // Labels draw as labels, editable or bordered fields as inputs.
    void DrawRect(PGC* gc, PRect dirty) override;

protected:
    ~PTextField() override;

private:
    PTextLayout* MakeLayout(const std::string& text, PFont* font) const;

    std::string m_text;
    PFont* m_font = nullptr;
    PColor m_textColor{0, 0, 0, 1};
    PColor m_backgroundColor{1, 1, 1, 1};
    bool m_drawsBackground = false;
    bool m_bordered = false;
    bool m_bezeled = false;
    bool m_editable = false;
    bool m_selectable = false;
    bool m_scrollsOneLine = false;
    bool m_secure = false;
    bool m_enabled = true;
    PTextAlignment m_alignment = PTextAlignment::Left;
    PLineBreakMode m_lineBreakMode = PLineBreakMode::WordWrapping;
};

// The text of a one-line field in UTF-16 code units, the units selections
// and lengths of text views count in.
uint64_t PTextUTF16Length(const char* text);
// The byte offset of a UTF-16 offset into the UTF-8 text (cut to the text's
// end; inside a surrogate pair it is the pair's start).
uint64_t PTextUTF8OffsetOfUTF16(const char* text, uint64_t utf16Offset);
