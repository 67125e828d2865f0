#pragma once

#include <cstdint>

#include "library/core/LString.h"

class LGuiFont;
class LMacWindow;
class PFont;
class PView;

// What a control that answers `font` keeps: its font and its title as
// attributed text (the underlined and struck-out ranges, in characters).
// Static texts also keep the paragraph spacing their font gives them.
class LFontBearingView {
public:
    struct Range {
        uint64_t start = 0;
        uint64_t length = 0;
    };

    LFontBearingView() = default;
    LFontBearingView(const LFontBearingView&) = delete;
    LFontBearingView& operator=(const LFontBearingView&) = delete;
    virtual ~LFontBearingView();

    // Not retained for the caller; null when none was set.
    PFont* GetControlFont() const { return m_font; }
    // Retained; null clears it.
    void SetControlFont(PFont* font);

    const char* GetTitle() const { return m_title.GetString(); }
    uint64_t GetTitleCharacterCount() const;
    void SetTitle(const char* text);
    // Ranges past the title's end are cut to it.
    void SetUnderlineRange(Range range) { m_underline = range; }
    void SetStrikethroughRange(Range range) { m_strikethrough = range; }
    Range GetUnderlineRange() const { return m_underline; }
    Range GetStrikethroughRange() const { return m_strikethrough; }
    // The font over the whole title, as a bold or italic title carries it.
    PFont* GetTitleFont() const { return m_titleFont; }
    void SetTitleFont(PFont* font);

    virtual bool IsStaticText() const { return false; }
    double GetLineSpacing() const { return m_lineSpacing; }
    double GetMaximumLineHeight() const { return m_maximumLineHeight; }
    void SetParagraph(double lineSpacing, double maximumLineHeight)
    {
        m_lineSpacing = lineSpacing;
        m_maximumLineHeight = maximumLineHeight;
    }
    // The system's label font, with lines a third of its size apart and no
    // higher than its size: what labels and links start with.
    void SetLabelFontAndParagraph();

private:
    PFont* m_font = nullptr;
    PFont* m_titleFont = nullptr;
    LStringLongTemplate<char> m_title;
    Range m_underline;
    Range m_strikethrough;
    double m_lineSpacing = 0;
    double m_maximumLineHeight = 0;
};

// The view's font capability; null when it answers no `font`.
LFontBearingView* LViewGetFontBearing(PView* view);
// A library scroll view stands for its document view.
PView* LViewGetFontTarget(PView* view);
