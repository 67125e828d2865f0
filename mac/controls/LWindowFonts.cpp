/*
 * Carries fonts between controls, which hold them in points, and LGuiFont, which holds them in
 * backing pixels, and measures or shortens text. LFontBearingView keeps the references to a view's
 * fonts; LViewGetFontBearing finds it behind a plain PView, and the LMacWindow methods read or set
 * fonts through it. Where a control has no font of its own, the label font stands in. Text is
 * measured in points and multiplied by the backing scale afterwards, so callers pass and receive
 * pixels. The LMacWindow methods release every font reference they take before they return.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "mac/controls/LControlFont.h"
#include "mac/controls/LControlKinds.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PView.h"

LFontBearingView::~LFontBearingView()
{
    PFontRelease(m_font);
    PFontRelease(m_titleFont);
}

void LFontBearingView::SetLabelFontAndParagraph()
{
    // The new font comes with one reference and SetControlFont takes another, so the local one is
    // released at the end.
    PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize());
    const double size = PFontGetPointSize(font);
    SetControlFont(font);
    SetParagraph(std::floor(size / 3), size);
    PFontRelease(font);
}

void LFontBearingView::SetControlFont(PFont* font)
{
    // Retaining before releasing keeps the font alive when the caller passes the one already held.
    PFont* kept = PFontRetain(font);
    PFontRelease(m_font);
    m_font = kept;
}

void LFontBearingView::SetTitleFont(PFont* font)
{
    PFont* kept = PFontRetain(font);
    PFontRelease(m_titleFont);
    m_titleFont = kept;
}

uint64_t LFontBearingView::GetTitleCharacterCount() const
{
    // The underline and strikethrough ranges are built from and compared with this same count, so
    // both sides must keep the same unit.
    return utf8strlen(m_title.GetString());
}

void LFontBearingView::SetTitle(const char* text)
{
    // A null text is stored as an empty title.
    m_title = LStringLongTemplate<char>(text ? text : "");
}

LFontBearingView* LViewGetFontBearing(PView* view)
{
    // The cast gives null for a null view and for a view that bears no font, so callers test the
    // result.
    return dynamic_cast<LFontBearingView*>(view);
}

PView* LViewGetFontTarget(PView* view)
{
    // The font of a scrolling text control belongs to the document inside, not to the scroll view
    // around it.
    if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(view))
        return scroll->GetDocumentView();
    return view;
}

namespace {

// The label font of the system font size (one reference).
PFont* LWindowFontsLabelFont()
{
    return PFontCreateLabelFont(PFontGetSystemFontSize());
}

// Whether the range covers the whole text from its start.
bool LWindowFontsCoversAll(LFontBearingView::Range range, uint64_t count)
{
    // With 5 characters, {0, 5} covers all, while {0, 3} and {1, 5} do not. An empty text is never
    // covered.
    return count > 0 && range.start == 0 && range.length >= count;
}

// The window object of a view: bound to it or to one of its ancestors.
LMacWindow* LWindowFontsWindowOfView(PView* view)
{
    // The walk starts at the view itself, so the nearest bound window wins; null means the view is
    // in no such window.
    for (PView* v = view; v; v = v->GetSuperview())
        if (LMacWindow* window = LCocoaWindow::GetThisProperty(v))
            return window;
    return nullptr;
}

double LWindowFontsLineWidth(PFont* font, const char* text)
{
    return PTextMeasureLine(font, text, std::strlen(text)).width;
}

} // namespace

void LMacWindow::GetControlFont(PView* control, LGuiFont& out)
{
    LFontBearingView* bearing = LViewGetFontBearing(control);
    // Both branches leave exactly one reference, so the single release below fits either case.
    PFont* font = bearing && bearing->GetControlFont() ? PFontRetain(bearing->GetControlFont())
                                                       : LWindowFontsLabelFont();
    char family[260];
    // The name is copied because the font is released before this function ends; a name over 259
    // bytes is cut.
    std::snprintf(family, sizeof family, "%s", PFontGetFamilyName(font));
    const uint32_t traits = PFontGetSymbolicTraits(font);
    bool underline = false, strikeOut = false;
    // LGuiFont has one flag for the whole font, so a partly underlined title reads as not
    // underlined.
    if (bearing && bearing->GetTitleCharacterCount() > 0) {
        const uint64_t count = bearing->GetTitleCharacterCount();
        underline = LWindowFontsCoversAll(bearing->GetUnderlineRange(), count);
        strikeOut = LWindowFontsCoversAll(bearing->GetStrikethroughRange(), count);
    }
    // Whole backing pixels, as the control shows it.
    const float r = LMacFontSizeGetRatio();
    // Rounded to a whole pixel before the backing scale is applied. With a ratio of 1 and a scale
    // of 2, 12.6 points become 13, then 26.
    const int px = static_cast<int>(static_cast<float>(PFontGetPointSize(font)) * r + 0.5f);
    const int px2 = static_cast<int>(static_cast<float>(GetBackingScaleFactor(control)) * static_cast<float>(px));
    LGuiFont temp;
    temp.CocoaFontCreate(family, static_cast<float>(px2) / r, (traits & PFontBoldTrait) != 0,
                         (traits & PFontItalicTrait) != 0, 0);
    PFontRelease(font);
    out.SetFont(temp);
    out.underline = underline;
    out.strikeOut = strikeOut;
}

void LMacWindow::SetControlFont(PView* control, LGuiFont& font)
{
    if (!font.font)
        return;
    // From here on the control is the document view when a scroll view was passed.
    control = LViewGetFontTarget(control);
    LFontBearingView* bearing = LViewGetFontBearing(control);
    if (!bearing)
        return;
    // Controls take points; the font is in backing pixels.
    PFont* converted =
        PFontCreateCopyWithSize(font.font, PFontGetPointSize(font.font) / GetBackingScaleFactor(control));
    // The view takes its own reference, which leaves the local one to be released at the end.
    bearing->SetControlFont(converted);
    const double size = PFontGetPointSize(converted);
    // Same line spacing rule as SetLabelFontAndParagraph: a 26 pixel font at scale 2 is 13 points,
    // with a spacing of floor(13 / 3) = 4.
    if (bearing->IsStaticText())
        bearing->SetParagraph(std::floor(size / 3), size);
    const uint32_t traits = PFontGetSymbolicTraits(converted);
    const bool styled = (traits & (PFontBoldTrait | PFontItalicTrait)) != 0;
    if (font.underline || font.strikeOut || styled) {
        const LFontBearingView::Range all{0, bearing->GetTitleCharacterCount()};
        if (font.underline)
            bearing->SetUnderlineRange(all);
        if (font.strikeOut)
            bearing->SetStrikethroughRange(all);
        // Bold or italic on other controls also goes to the title font; static text gets it
        // through the control font alone.
        if (styled && !bearing->IsStaticText())
            bearing->SetTitleFont(converted);
    }
    PFontRelease(converted);
}

void LMacWindow::FontCreateFromWindow(LGuiFont& out, float factor, const char* face, LFontStyleValue bold,
                                      LFontStyleValue italic, LFontStyleValue underline,
                                      LFontStyleValue strikeOut)
{
    // No control is named, so the scale is that of this window: a factor of 1.5 at scale 2 is
    // passed on as 3.
    out.CreateFromControl(nullptr, factor * static_cast<float>(GetBackingScaleFactor()), face, bold, italic,
                          underline, strikeOut);
}

int LMacWindow::MeasureTextWidth(int id, const char* text) const
{
    if (!text)
        text = "";
    PFont* font = nullptr;
    // An id below 1 names no control and measures with the label font, whereas an id whose view
    // bears no font gives 0.
    if (id < 1) {
        font = LWindowFontsLabelFont();
    } else {
        LFontBearingView* bearing = LViewGetFontBearing(LViewGetFontTarget(GetControlHandle(id)));
        if (!bearing)
            return 0;
        font = bearing->GetControlFont() ? PFontRetain(bearing->GetControlFont()) : LWindowFontsLabelFont();
    }
    const double width = LWindowFontsLineWidth(font, text);
    PFontRelease(font);
    // Rounded up so that the last fraction of a pixel is not lost: 40.3 points at scale 2 are
    // 80.6, returned as 81.
    return static_cast<int>(std::ceil(GetBackingScaleFactor() * width));
}

int LMacWindow::MeasureTextHeight(PFont* font, const char* text, int width) const
{
    if (!font || !text || !*text)
        return 0;
    const double scale = GetBackingScaleFactor();
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text, std::strlen(text));
    PTextLayoutSetFont(layout, font);
    // The width comes in pixels and the layout wraps in points, so 300 pixels at scale 2 wrap at
    // 150. The height is left unbounded so that no line is dropped.
    PTextLayoutSetContainerSize(layout, PSizeMake(width / scale, PTextLayoutUnbounded));
    const uint64_t glyphs = PTextLayoutGetGlyphCount(layout);
    // The layout serves only to count lines; a layout without glyphs counts as none and gives
    // height 0.
    const uint64_t lines = glyphs ? PTextLayoutGetLineCount(layout) : 0;
    PTextLayoutRelease(layout);
    if (!lines)
        return 0;
    const double size = PFontGetPointSize(font);
    const double spacing = std::floor(size / 3);
    // One spacing goes above each line and one below the last. Two lines at 13 points give 13 * 2
    // + 3 * 4 = 38 points, or 76 pixels at scale 2.
    const double height = size * static_cast<double>(lines) + static_cast<double>(lines + 1) * spacing;
    return static_cast<int>(std::ceil(scale * height));
}

int LMacWindow::MeasureTextHeight(const char* text, int width) const
{
    PFont* font = LWindowFontsLabelFont();
    const int height = MeasureTextHeight(font, text, width);
    PFontRelease(font);
    return height;
}

int LMacWindow::MeasureTextHeight(int id, const char* text, int width) const
{
    PFont* font = nullptr;
    if (id > 0) {
        LFontBearingView* bearing = LViewGetFontBearing(GetControlHandle(id));
        if (!bearing)
            return 0;
        font = PFontRetain(bearing->GetControlFont());
    }
    // Reached with null for an id below 1 and for a control without a font.
    if (!font)
        font = LWindowFontsLabelFont();
    const int height = MeasureTextHeight(font, text, width);
    PFontRelease(font);
    return height;
}

void LMacWindow::TrimFilePathToWidth(char* path, PView* view, int width)
{
    if (!view || !path || !*path)
        return;
    const LMacWindow* window = LWindowFontsWindowOfView(view);
    if (!window)
        return;
    const int cell = static_cast<int>(window->GetCharWidthPixels() + 0.5f);
    // The width of a character is the divisor below, so it must not be zero.
    const int c = cell > 0 ? cell : 8;
    const double scale = GetBackingScaleFactor(view);
    PFont* font = PFontCreateSystemFont(PFontGetSystemFontSize());
    // The path buffers of callers hold 260 bytes; the working copies hold
    // whatever the path is.
    const size_t size = std::strlen(path) + 1;
    char* text = new char[size];
    // CompactFilePath writes here, so the buffer has at least 260 bytes even for a short path.
    char* next = new char[size > 260 ? size : 260];
    std::memcpy(text, path, size);
    uint64_t n = utf8strlen(text);
    for (;;) {
        const int w = static_cast<int>(scale * LWindowFontsLineWidth(font, text) + 0.5);
        if (width >= w) {
            // The caller's path is written only once the result is final, either here or when it
            // is emptied below.
            std::memcpy(path, text, std::strlen(text) + 1);
            break;
        }
        const int excess = w - width;
        uint64_t k = 1;
        if (excess > c) {
            // Removes half the estimated surplus, so a wrong guess about character width does not
            // cut too much. An excess of 50 with a width of 8 gives ceil(3.125) = 4 characters; an
            // excess of up to one character removes 1.
            const double want = std::ceil(excess * 0.5 / c);
            k = want >= static_cast<double>(n) ? n : static_cast<uint64_t>(want);
        }
        // Nothing would be left to show, so the path becomes empty. Since k is at least 1, n
        // shrinks on each pass and the loop ends.
        if (k >= n) {
            path[0] = 0;
            break;
        }
        n -= k;
        LFile::CompactFilePath(next, text, n);
        std::memcpy(text, next, std::strlen(next) + 1);
    }
    delete[] text;
    delete[] next;
    PFontRelease(font);
}

void LMacWindow::TrimFilePathToControlWidth(char* path, int id) const
{
    PView* control = GetControlHandle(id);
    // A missing control counts as width 0, which leaves no room for a visible path.
    const int width =
        control ? static_cast<int>(control->GetBounds().size.width * GetBackingScaleFactor()) : 0;
    TrimFilePathToWidth(path, m_rootView, width);
}
