/*
 * Keeps one UTF-8 string with its look and draws it as a label or an input. DrawRect picks
 * DrawLabel or DrawField; both paint the background, take the string from GetDisplayedText, build
 * a layout with MakeLayout and place it in GetTitleRect by its measured size. SetStringValue
 * repairs ill-formed input before storing it, and the bullet count and the cutting of copies rely
 * on that. The two free functions at the end convert between UTF-8 bytes and UTF-16 units.
 */
#include "platform/controls/PTextField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/drawing/PFont.h"

PTextField::PTextField(PRect frame) : PView(frame) {}

PTextField::~PTextField()
{
    if (m_font)
        PFontRelease(m_font);
}

void PTextField::SetStringValue(const char* text)
{
    const uint64_t length = text ? std::char_traits<char>::length(text) : 0;
    if (PTextIsValidUTF8(text ? text : "", length)) {
        m_text.assign(text ? text : "", length);
    } else {
        // The layout reads bad sequences as U+FFFD: keep what it reads.
        PTextLayout* layout = PTextLayoutCreate();
        PTextLayoutSetText(layout, text, length);
        // The text is taken over before the layout that produced it is released.
        m_text = PTextLayoutGetText(layout);
        PTextLayoutRelease(layout);
    }
    SetNeedsDisplay();
}

void PTextField::SetFont(PFont* font)
{
    // Retained before the old font is released, so setting the font already held can't drop its
    // last reference.
    if (font)
        PFontRetain(font);
    if (m_font)
        PFontRelease(m_font);
    m_font = font;
    SetNeedsDisplay();
}

void PTextField::SetTextColor(PColor colour)
{
    m_textColor = colour;
    SetNeedsDisplay();
}

void PTextField::SetBackgroundColor(PColor colour)
{
    m_backgroundColor = colour;
    SetNeedsDisplay();
}

void PTextField::SetDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    SetNeedsDisplay();
}

void PTextField::SetBordered(bool bordered)
{
    m_bordered = bordered;
    SetNeedsDisplay();
}

void PTextField::SetAlignment(PTextAlignment alignment)
{
    m_alignment = alignment;
    SetNeedsDisplay();
}

void PTextField::SetLineBreakMode(PLineBreakMode mode)
{
    m_lineBreakMode = mode;
    SetNeedsDisplay();
}

void PTextField::SetSecure(bool secure)
{
    m_secure = secure;
    SetNeedsDisplay();
}

void PTextField::SetEnabled(bool enabled)
{
    // Changed is sent only for a real change, and after the flag is stored, so whoever it reaches
    // reads the new state.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Changed(PViewChangeEnabled);
    SetNeedsDisplay();
}

PRect PTextField::GetTitleRect() const
{
    // A field 100 wide gives a box 96 wide starting at 2; one 3 wide gives width 0, not -1.
    const PRect b = GetBounds();
    return PRectMake(b.origin.x + 2, b.origin.y, std::max(0.0, b.size.width - 4), b.size.height);
}

std::string PTextField::GetDisplayedText() const
{
    if (!m_secure)
        return m_text;
    std::string bullets;
    // Continuation bytes (10xxxxxx) are skipped, so each code point gives one bullet however many
    // bytes it takes: a two-byte letter counts once, and a combining mark gets a bullet of its
    // own.
    for (unsigned char c : m_text)
        if ((c & 0xC0) != 0x80)
            bullets += "\xE2\x80\xA2";
    return bullets;
}

size_t PTextField::GetDisplayedText(char* out, size_t size) const
{
    const std::string shown = GetDisplayedText();
    if (out && size > 0) {
        size_t n = shown.size() < size - 1 ? shown.size() : size - 1;
        // The byte at n is the first one left out; if it is a continuation byte the cut falls
        // inside a character, so n moves back to that character's start. With bytes 61 C3 A9 and
        // size 3, n goes from 2 to 1 and only "a" is copied, while the result is still 3. A result
        // of size or more therefore means the text was cut.
        while (n > 0 && n < shown.size() && (static_cast<unsigned char>(shown[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(out, shown.data(), n);
        out[n] = 0;
    }
    return shown.size();
}

// The caller releases the layout. The font is the one passed in, else the field's, else a new
// label font at the system size.
PTextLayout* PTextField::MakeLayout(const std::string& text, PFont* font) const
{
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text.data(), text.size());
    if (!font)
        font = m_font;
    // A borrowed font is retained so that the one release below suits it as well as a newly
    // created font. DrawLabel and DrawField read the font back from the layout afterwards, so they
    // depend on the layout holding it.
    PFont* used = font ? PFontRetain(font) : PFontCreateLabelFont(PFontGetSystemFontSize());
    PTextLayoutSetFont(layout, used);
    PFontRelease(used);
    PTextLayoutSetForegroundColor(layout, m_textColor);
    return layout;
}

void PTextField::DrawLabel(PGC* gc, PFont* font)
{
    if (m_drawsBackground && m_backgroundColor.alpha > 0) {
        PGCSetFillColor(gc, m_backgroundColor.red, m_backgroundColor.green, m_backgroundColor.blue,
                        m_backgroundColor.alpha);
        PGCFillRect(gc, GetBounds());
    }
    const std::string text = GetDisplayedText();
    if (text.empty())
        return;
    PTextLayout* layout = MakeLayout(text, font);
    const PRect r = GetTitleRect();
    const PSize size = PTextMeasureLine(PTextLayoutGetFont(layout), text.data(), text.size());
    // A single line is placed by hand: in a title box 100 by 20, centred text of 40 by 14 starts
    // 30 in and 3 down. Wider text or a taller box leaves alignment and wrapping to the layout.
    if (size.width <= r.size.width && r.size.height <= 24) {
        double x = r.origin.x;
        if (m_alignment == PTextAlignment::Center)
            x = r.origin.x + (r.size.width - size.width) * 0.5;
        else if (m_alignment == PTextAlignment::Right)
            x = r.origin.x + r.size.width - size.width;
        PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
        PTextLayoutDraw(layout, gc, PPointMake(x, r.origin.y + (r.size.height - size.height) * 0.5));
    } else {
        PTextLayoutSetAlignment(layout, m_alignment);
        const bool truncates = m_lineBreakMode == PLineBreakMode::TruncatingMiddle ||
                               m_lineBreakMode == PLineBreakMode::TruncatingTail ||
                               m_lineBreakMode == PLineBreakMode::TruncatingHead;
        // A truncating mode goes to the container while the paragraph wraps by words, so the text
        // can use several lines of the box before it is shortened. Other modes go to the paragraph
        // directly.
        PTextLayoutSetParagraphLineBreakMode(layout, truncates ? PLineBreakMode::WordWrapping : m_lineBreakMode);
        PTextLayoutSetContainerSize(layout, r.size);
        if (truncates)
            PTextLayoutSetContainerLineBreakMode(layout, m_lineBreakMode);
        PTextLayoutDraw(layout, gc, r.origin);
    }
    PTextLayoutRelease(layout);
}

void PTextField::DrawField(PGC* gc, PFont* font, bool withText)
{
    if (m_drawsBackground && m_backgroundColor.alpha > 0) {
        PGCSetFillColor(gc, m_backgroundColor.red, m_backgroundColor.green, m_backgroundColor.blue,
                        m_backgroundColor.alpha);
        PGCFillRect(gc, GetBounds());
    }
    if (m_bordered || m_bezeled) {
        const PRect b = GetBounds();
        PGCSetStrokeColor(gc, 0.6, 0.6, 0.6, 1);
        PGCSetLineWidth(gc, 1);
        // The half-point inset keeps the one-point line wholly inside the bounds; on the edge
        // itself half of it would fall outside.
        PGCStrokeRect(gc, PRectMake(b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1));
    }
    const std::string text = withText ? GetDisplayedText() : std::string();
    if (text.empty())
        return;
    PTextLayout* layout = MakeLayout(text, font);
    const PRect r = GetTitleRect();
    const PSize size = PTextMeasureLine(PTextLayoutGetFont(layout), text.data(), text.size());
    double x = r.origin.x;
    // Text wider than the box starts at the left edge whatever its alignment, so its beginning
    // stays visible and the clip cuts its end.
    if (size.width <= r.size.width) {
        if (m_alignment == PTextAlignment::Center)
            x = r.origin.x + (r.size.width - size.width) * 0.5;
        else if (m_alignment == PTextAlignment::Right)
            x = r.origin.x + r.size.width - size.width;
    }
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
    // The saved state confines the clip to this text; without the restore, later drawing in the
    // same context would be clipped too.
    PGCSaveGState(gc);
    PGCClipToRect(gc, r);
    PTextLayoutDraw(layout, gc, PPointMake(x, r.origin.y + (r.size.height - size.height) * 0.5));
    PGCRestoreGState(gc);
    PTextLayoutRelease(layout);
}

void PTextField::DrawRect(PGC* gc, PRect)
{
    if (m_editable || m_bordered || m_bezeled)
        DrawField(gc);
    else
        DrawLabel(gc);
}

uint64_t PTextUTF16Length(const char* text)
{
    uint64_t units = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        if ((*p & 0xC0) == 0x80)
            continue;
        // Lead bytes from F0 up start four-byte characters, which need a surrogate pair. A
        // one-byte, a three-byte and a four-byte character together give 1 + 1 + 2 = 4 units.
        units += (*p >= 0xF0) ? 2 : 1;
    }
    return units;
}

uint64_t PTextUTF8OffsetOfUTF16(const char* text, uint64_t utf16Offset)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    uint64_t units = 0;
    uint64_t i = 0;
    while (s[i]) {
        const uint64_t step = s[i] >= 0xF0 ? 2 : 1;
        // A character is passed only if all its units fit. For characters of 2, 4 and 1 bytes,
        // offset 1 gives byte 2, offset 2 falls inside the pair and also gives 2, offset 3 gives
        // 6, and anything past 4 gives 7, the end.
        if (units + step > utf16Offset)
            break;
        units += step;
        ++i;
        while (s[i] && (s[i] & 0xC0) == 0x80)
            ++i;
    }
    return i;
}
