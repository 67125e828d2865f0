/*
 * Measures and draws text through the platform's text layout. The paint surface's functions bring
 * text into valid UTF-8 and pass it to LCocoaTextManagerImpl, a shared one on the main thread and
 * a temporary one elsewhere. A call sets the paint data, the text, the container and then the
 * format, in that order, because applying the format already lays the text out, may shorten it and
 * works out its vertical offset. The result is then measured or drawn, and the borrowed paint data
 * is dropped. The advanced measurer serves as its own paint context on a tiny bitmap, so it needs
 * no window.
 */
#include "mac/drawing/LTextLayout.h"

#include <cfloat>
#include <cmath>

#include "library/core/LCFString.h"
#include "library/core/LCharsets.h"
#include "library/core/LThread.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PPath.h"
#include "platform/core/PString.h"

namespace {

// The rectangle of an unbounded measurement.
constexpr double kLTextLayoutUnbounded = DBL_MAX;

// Colour channels carry 16 bits, of which the high byte is used: 0xFFFF gives 1.0 and 0x8000 gives
// 128 / 255, about 0.5. Alpha is already in the range 0 to 255 and is not shifted.
PColor LTextLayoutColour(const LGuiColorAlpha& c)
{
    return PColor{(c.red >> 8) / 255.0, (c.green >> 8) / 255.0, (c.blue >> 8) / 255.0,
                  c.alpha / 255.0};
}

PTextAlignment LTextLayoutAlignment(LAlignmentX alignment)
{
    // Switching on the plain integer sends values other than these three to the platform's natural
    // alignment.
    switch (static_cast<int32_t>(alignment)) {
    case kAlignmentXLeft: return PTextAlignment::Left;
    case kAlignmentXCenter: return PTextAlignment::Center;
    case kAlignmentXRight: return PTextAlignment::Right;
    default: return PTextAlignment::Natural;
    }
}

// The code points of UTF-8 text; count gets their number.
bool LTextLayoutDecode(const char* text, LArray<char32_t>& out, uint64_t& count)
{
    // UTF-8 never holds more code points than bytes, so the byte count plus a terminator is enough
    // room: a three-byte character followed by a two-byte one is 5 bytes but 2 code points. The
    // count stops at the terminating zero.
    const uint64_t bytes = tstrlen(text);
    if (!out.SetArrayCapacity(bytes + 1))
        return false;
    LCopyUTF32FromUTF8Native(out.Get(), text, bytes + 1);
    count = 0;
    while (out[count])
        ++count;
    return true;
}

bool LTextLayoutCopyString(const PString* string, LStringLongTemplate<char>& out)
{
    if (!out.GrowToSize(PStringGetUTF8Length(string) + 1) || !out.GetBuffer())
        return false;
    size_t n = 0;
    if (!PStringGetUTF8(string, out.GetBuffer(), out.GetCapacity(), &n))
        return false;
    // The bytes were written straight into the buffer, so the string has to be told its length.
    out.SetLength(n);
    return true;
}

} // namespace

// The result is either the argument itself or a pointer into storage, so storage must outlive its
// use. Null comes back as null.
const char* LTextLayoutValidText(const char* text, LStringLongTemplate<char>& storage)
{
    if (!text || PTextIsValidUTF8(text, tstrlen(text)))
        return text;
    // Read as the platform reads any text that is not UTF-8.
    PRef<PString> string = LMacNSStringFromString(text);
    // If the conversion fails the text becomes empty, so invalid bytes are not passed on.
    if (!LTextLayoutCopyString(string.Get(), storage))
        storage.Empty();
    return storage.GetString();
}

bool LTextLayoutCopyUTF16(const char16_t* text, LStringLongTemplate<char>& out)
{
    PRef<PString> string = LMacNSStringFromUnicodeString(text);
    return LTextLayoutCopyString(string.Get(), out);
}

LCocoaTextManagerImpl* LCocoaTextManagerImpl::sharedTextManager()
{
    // Made once (the initialisation is thread-safe) and kept for the process.
    static LCocoaTextManagerImpl* shared = new LCocoaTextManagerImpl();
    return shared;
}

LCocoaTextManagerImpl::LCocoaTextManagerImpl() : LCocoaTextManagerImpl(nullptr) {}

// The paint data is borrowed, while the layout belongs to this object until the destructor
// releases it.
LCocoaTextManagerImpl::LCocoaTextManagerImpl(const LPaintContext* paintData)
    : layout(PTextLayoutCreate()), ppd(paintData)
{
}

LCocoaTextManagerImpl::~LCocoaTextManagerImpl()
{
    PTextLayoutRelease(layout);
}

PSize LCocoaTextManagerImpl::measureTextWithPaintDataTextFormatInRect(
    const char* text, const LPaintContext* paintData, const LDrawTextFormat& format,
    const LBoundingBox2T<float>& rect)
{
    setPaintData(paintData);
    setText(text);
    const double w = static_cast<double>(rect.right) - rect.left;
    const double h = static_cast<double>(rect.bottom) - rect.top;
    // For measuring, a box without area means no limits, so an empty box gives the text's natural
    // size. Drawing has no such case and takes its box as given.
    if (w <= 0 || h <= 0)
        setBoundingRect(PRectMake(0, 0, kLTextLayoutUnbounded, kLTextLayoutUnbounded));
    else
        setBoundingRect(PRectMake(rect.left, rect.top, w, h));
    setFormat(format);
    // Measured after the format is applied, so the size is that of the text as trimmed.
    const PSize size = measure();
    EndCall();
    return size;
}

void LCocoaTextManagerImpl::drawTextWithPaintDataTextFormatInRectBackground(
    const char* text, const LPaintContext* paintData, const LDrawTextFormat& format,
    const LBoundingBox2T<float>& rect, bool transparent)
{
    setPaintData(paintData);
    setText(text);
    setBoundingRect(PRectMake(rect.left, rect.top, static_cast<double>(rect.right) - rect.left,
                              static_cast<double>(rect.bottom) - rect.top));
    setFormat(format);
    setTransparentBackground(transparent);
    draw();
    EndCall();
}

// Must come after the result has been read or drawn, since updateFont does nothing without paint
// data.
void LCocoaTextManagerImpl::EndCall()
{
    // The context belongs to the caller; nothing keeps it past the call.
    setPaintData(nullptr);
    // The shared manager outlives the main thread's text engine.
    if (this == sharedTextManager())
        PTextLayoutDiscardLines(layout);
}

void LCocoaTextManagerImpl::setText(const char* text)
{
    // The layout is given the member's copy, so its pointer stays good after the caller's text, or
    // the local string in trimText, is gone.
    nszText = text;
    PTextLayoutSetText(layout, nszText.GetString(), nszText.GetLength());
}

void LCocoaTextManagerImpl::ApplyParagraphStyle()
{
    PTextLayoutSetAlignment(layout, paragraphAlignment);
    PTextLayoutSetParagraphLineBreakMode(layout, paragraphLineBreakMode);
}

// Expects the paint data, text and bounding rectangle to be set already: trimming reads the
// container's width, and the vertical placement needs the laid out height.
void LCocoaTextManagerImpl::setFormat(const LDrawTextFormat& format)
{
    paragraphAlignment = LTextLayoutAlignment(format.alignmentX);
    // Every call starts from the platform's defaults, so that the modes of
    // one call never carry over to the next.
    paragraphLineBreakMode = PLineBreakMode::WordWrapping;
    PTextLayoutSetContainerLineBreakMode(layout, PLineBreakMode::WordWrapping);
    const LTextTrimming trimming = format.trimming;
    // Set when the container cannot apply a line break mode of its own to the last line. The text
    // itself is then shortened by trimText.
    bool trimByHand = false;
    if (format.wrapping != kTextWrappingNone) {
        paragraphLineBreakMode = PLineBreakMode::WordWrapping;
        if (containerHasLineBreakMode) {
            // Clipping is what remains for wrapped text without trimming.
            PLineBreakMode last = PLineBreakMode::Clipping;
            if (trimming == kTextTrimmingEllipsis)
                last = PLineBreakMode::TruncatingTail;
            else if (trimming == kTextTrimmingWord)
                last = PLineBreakMode::WordWrapping;
            else if (trimming == kTextTrimmingCharacter)
                last = PLineBreakMode::CharWrapping;
            PTextLayoutSetContainerLineBreakMode(layout, last);
        } else {
            // trimText judges glyph positions, so the layout needs the right font before it runs.
            updateFont();
            trimByHand = true;
        }
    } else if (trimming == kTextTrimmingCharacter || trimming == kTextTrimmingWord) {
        paragraphLineBreakMode = PLineBreakMode::Clipping;
    } else if (trimming == kTextTrimmingEllipsis) {
        paragraphLineBreakMode = PLineBreakMode::TruncatingTail;
    }
    // Applied before trimming as well, because alignment and line breaking decide where the glyphs
    // lie.
    ApplyParagraphStyle();
    if (trimByHand) {
        trimText(trimming);
        // The shortened text comes without attributes.
        ApplyParagraphStyle();
    }
    // Vertical placement by the height of the text as it is laid out now.
    const double h = measure().height;
    // A text 30 high in a container of 100 moves down 70 for the bottom and 35 for the centre. A
    // text taller than its container gives a negative offset and starts above it. Only draw uses
    // this value; measured sizes do not include it.
    dOriginPointOffset = 0;
    if (format.alignmentY == kAlignmentYBottom)
        dOriginPointOffset += nsSizeContainer.height - h;
    else if (format.alignmentY == kAlignmentYCenter)
        dOriginPointOffset += (nsSizeContainer.height - h) * 0.5;
}

// Walks the glyphs from the last to the first until one fits, then rebuilds the text up to that
// point. If the very last glyph fits, or there are no glyphs, the text stays untouched.
void LCocoaTextManagerImpl::trimText(LTextTrimming trimming)
{
    if (trimming == kTextTrimmingNone)
        return;
    const uint64_t glyphs = PTextLayoutGetGlyphCount(layout);
    if (glyphs == 0)
        return;
    LArray<char32_t> characters;
    uint64_t count = 0;
    const char* current = PTextLayoutGetText(layout);
    if (!LTextLayoutDecode(current, characters, count))
        return;
    // The bounds check covers glyphs whose character index lies beyond the decoded text; they
    // count as no letter.
    auto isLetter = [&](uint64_t i) { return i < count && PTextIsLetter(characters[i]); };
    const double width = nsSizeContainer.width;
    bool overflowed = false;
    bool letterAfter = false;
    int64_t cut = 0;  // nothing fits when every glyph overflows
    for (uint64_t i = glyphs; i-- > 0;) {
        uint64_t character = 0;
        PPoint at;
        PTextLayoutGetGlyph(layout, i, &character, &at);
        // A glyph past the width, or one that was given no line.
        if (at.x >= width || at.y == 0) {
            overflowed = true;
            // Overwritten at each overflowing glyph on the way back, so in the end it describes
            // the one directly after the cut.
            if (trimming == kTextTrimmingWord)
                letterAfter = isLetter(character);
            continue;
        }
        if (!overflowed)
            return;
        // The character at this index is not kept: the test looks at a glyph's position, not its
        // far edge, so the last one to pass may still reach over the width.
        cut = static_cast<int64_t>(character);
        // Only a cut inside a word moves back to the word's start; a cut at
        // a space or a mark keeps the word before it.
        if (trimming == kTextTrimmingWord && letterAfter && isLetter(character)) {
            // In "one two three" with the r as the last glyph that fits, the cut starts at 10 and
            // moves back to 8, the start of "three", which keeps "one two ".
            while (cut > 0 && isLetter(static_cast<uint64_t>(cut - 1)))
                --cut;
            if (cut == 0)
                cut = -1;
        }
        break;
    }
    if (!overflowed)
        return;
    LStringLongTemplate<char> text;
    if (trimming == kTextTrimmingCharacter || trimming == kTextTrimmingWord) {
        // Cuts count characters but the string is cut in bytes, hence the index conversion. A cut
        // of 0 or less leaves the text empty.
        if (cut > 0)
            text = LStringLongTemplate<char>(
                current, 0, LCharsetsUTF8CharIndexToByteIndex(current, static_cast<uint64_t>(cut)));
    } else if (trimming == kTextTrimmingEllipsis) {
        // Three more characters make way for the dots: a cut of 10 keeps 7 characters and adds
        // "...". With a cut of 2 or less the dots stand alone, even if they are wider than the
        // container.
        if (cut > 2)
            text = LStringLongTemplate<char>(
                current, 0,
                LCharsetsUTF8CharIndexToByteIndex(current, static_cast<uint64_t>(cut - 3)));
        text.Append("...");
    } else {
        return;
    }
    setText(text.GetString());
}

// The size is kept for trimming and vertical alignment as well as given to the layout. The origin
// matters only when drawing.
void LCocoaTextManagerImpl::setBoundingRect(PRect rect)
{
    nsSizeContainer = rect.size;
    PTextLayoutSetContainerSize(layout, rect.size);
    originPoint = rect.origin;
}

void LCocoaTextManagerImpl::updateFont()
{
    if (!ppd)
        return;
    // Without a font in the paint data the layout keeps the one it has; colour and decorations are
    // set regardless.
    if (ppd->font.font)
        setTextStorageFont(ppd->font.font);
    setTextStorageForegroundColor(ppd->textColour);
    PTextLayoutSetUnderline(layout, ppd->font.underline);
    PTextLayoutSetStrikethrough(layout, ppd->font.strikeOut);
    // A negative width strokes and fills.
    PTextLayoutSetStroke(layout, ppd->outlineOn, LTextLayoutColour(ppd->outlineColour),
                         ppd->outlineOn ? -static_cast<double>(ppd->outlineWidth) : 0);
}

// The attributes are set again before the size is read, since trimText may have replaced the text
// since they were last applied.
PSize LCocoaTextManagerImpl::measure()
{
    updateFont();
    return PTextLayoutGetUsedRect(layout).size;
}

void LCocoaTextManagerImpl::draw()
{
    updateFont();
    PGC* gc = ppd ? ppd->graphicsContext : nullptr;
    if (!gc)
        return;
    // The save and restore confine the forced antialiasing to this text, leaving the caller's
    // setting as it was.
    PGCSaveGState(gc);
    PGCSetShouldAntialias(gc, true);
    // No background colour is ever set on the text, so drawing it (when
    // not transparent) paints nothing.
    PTextLayoutDraw(layout, gc, PPointMake(originPoint.x, originPoint.y + dOriginPointOffset));
    PGCRestoreGState(gc);
}

PFont* LCocoaTextManagerImpl::getTextStorageFont() const
{
    return PTextLayoutGetFont(layout);
}

void LCocoaTextManagerImpl::setTextStorageFont(PFont* font)
{
    PTextLayoutSetFont(layout, font);
}

PFont* LCocoaTextManagerImpl::getCocoaFont() const
{
    return ppd ? ppd->font.font : nullptr;
}

PFont* LCocoaTextManagerImpl::createFontFromFontWithSize(PFont* font, double size) const
{
    return PFontCreateCopyWithSize(font, size);
}

void LCocoaTextManagerImpl::setTextStorageForegroundColor(const LGuiColorAlpha& colour)
{
    PTextLayoutSetForegroundColor(layout, LTextLayoutColour(colour));
}

PSize LCocoaTextManagerImpl::getTextContainerSize() const
{
    return PTextLayoutGetContainerSize(layout);
}

// Changes the layout's container only. Trimming and vertical alignment go on using the size last
// given to setBoundingRect.
void LCocoaTextManagerImpl::setTextContainerSize(PSize size)
{
    PTextLayoutSetContainerSize(layout, size);
}

// The surface's measuring and outlined drawing.

void LPaintSurface::MeasureText(const LPaintContext& context, float& width, float& height,
                                const char* text, const LBoundingBox2T<float>& box,
                                const LDrawTextFormat& format)
{
    // Zeroed first, so that null or empty text reports no size.
    width = height = 0;
    if (!text || !*text)
        return;
    LStringLongTemplate<char> storage;
    text = LTextLayoutValidText(text, storage);
    PSize size;
    // The shared manager keeps the text, format and paint data of the current call in its members,
    // so other threads must not use it and make their own.
    if (LIsMainThread()) {
        size = LCocoaTextManagerImpl::sharedTextManager()->measureTextWithPaintDataTextFormatInRect(
            text, &context, format, box);
    } else {
        LCocoaTextManagerImpl manager(&context);
        size = manager.measureTextWithPaintDataTextFormatInRect(text, &context, format, box);
    }
    width = static_cast<float>(size.width);
    height = static_cast<float>(size.height);
}

void LPaintSurface::MeasureText(const LPaintContext& context, float& width, float& height,
                                const char16_t* text, const LBoundingBox2T<float>& box,
                                const LDrawTextFormat& format)
{
    width = height = 0;
    if (!text || !*text)
        return;
    LStringLongTemplate<char> utf8;
    // When the conversion fails, the size stays 0 by 0.
    if (!LTextLayoutCopyUTF16(text, utf8))
        return;
    MeasureText(context, width, height, utf8.GetString(), box, format);
}

void LPaintContext::DrawTextGenericTypographic(const char* text, uint64_t count,
                                               const LPointTemplate<float>& point,
                                               const LGuiBrush& brush)
{
    if (!text)
        return;
    // The count is in characters: a count of 1 on text that starts with a two-byte character takes
    // 2 bytes.
    const LStringLongTemplate<char> part(text, 0, LCharsetsUTF8CharIndexToByteIndex(text, count));
    LPaintSurface::DrawText(*this, part.GetString(),
                            LBoundingBox2T<float>{point.x, point.y, FLT_MAX, FLT_MAX},
                            LDrawTextFormat::GenericTypographic(), brush);
}

void LPaintContext::DrawTextGenericTypographic(const char16_t* text,
                                               const LBoundingBox2T<float>& box,
                                               const LDrawTextFormat& format)
{
    LPaintSurface::DrawText(*this, text, box, format, LGuiSolidBrush(textColour));
}

void LPaintSurface::DrawTextGenericTypographicOutlineShadow(
    LPaintContext& context, const char* text, const LBoundingBox2T<float>& box,
    const LDrawTextFormat& format, const LGuiBrush& outline, const LGuiBrush& fill,
    const LGuiBrush& shadow, float outlineWidth, float shadowX, float shadowY)
{
    // The outline is for this text only: later text through the same
    // context is drawn as the context was before.
    const bool wasOn = context.outlineOn;
    const LGuiColorAlpha wasColour = context.outlineColour;
    const float wasWidth = context.outlineWidth;
    PGCSaveGState(context.graphicsContext);
    // With a width of 0 or less, whatever outline the context already has stays in force.
    if (outlineWidth > 0) {
        context.outlineColour = outline.GetColour();
        context.outlineWidth = outlineWidth;
        context.outlineOn = true;
    }
    if (shadowX > 0 || shadowY > 0) {
        context.shadowColour = shadow.GetColour();
        context.shadowOffsetX = shadowX;
        context.shadowOffsetY = shadowY;
    }
    // The outline travels in the context's fields, so they must be set before this call and put
    // back after it.
    DrawText(context, text, box, format, fill);
    PGCRestoreGState(context.graphicsContext);
    context.outlineOn = wasOn;
    context.outlineColour = wasColour;
    context.outlineWidth = wasWidth;
}

void LPaintSurface::DrawTextGenericTypographicOutline(LPaintContext& context, const char* text,
                                                      const LBoundingBox2T<float>& box,
                                                      const LDrawTextFormat& format,
                                                      const LGuiBrush& outline,
                                                      const LGuiBrush& fill, float outlineWidth)
{
    // The shadow brush is needed only to fill the parameter: with both offsets 0, the shadow
    // fields are not touched.
    const LGuiSolidBrush black(LGuiColorAlpha{0, 0, 0, 255});
    DrawTextGenericTypographicOutlineShadow(context, text, box, format, outline, fill, black,
                                            outlineWidth, 0, 0);
}

// The window-less measurer.

LPaintSurfaceAdvancedTextMeasurer::LPaintSurfaceAdvancedTextMeasurer(const LFontAttributes& font,
                                                                     bool antiAliasing_, bool)
{
    // Without a bitmap context the font and antialiasing are not set up, and graphicsContext stays
    // null for the measuring functions to test.
    if (!Init())
        return;
    SetFont(font);
    PGCSetShouldAntialias(graphicsContext, antiAliasing_);
    antiAliasing = antiAliasing_;
}

LPaintSurfaceAdvancedTextMeasurer::LPaintSurfaceAdvancedTextMeasurer(
    const LFontAttributes& font, const LPaintSurfaceAdvancedTextMeasurerSettings& settings)
    : LPaintSurfaceAdvancedTextMeasurer(font, settings.antiAliasing, false)
{
}

LPaintSurfaceAdvancedTextMeasurer::~LPaintSurfaceAdvancedTextMeasurer()
{
    // This is a second pointer to the bitmap context, not a second reference. It is cleared first
    // so that the base class never sees a released context.
    graphicsContext = nullptr;
    PGCRelease(m_bitmapContext);
    m_bitmapContext = nullptr;
}

bool LPaintSurfaceAdvancedTextMeasurer::Init()
{
    // A repeated call reuses the bitmap. One pixel is enough because the measuring functions draw
    // nothing on it.
    if (!m_bitmapContext)
        m_bitmapContext = PGCCreateBitmapContext(nullptr, 1, 1, 0);
    graphicsContext = m_bitmapContext;
    return graphicsContext != nullptr;
}

void LPaintSurfaceAdvancedTextMeasurer::MeasureText(float& width, float& height, const char* text,
                                                    uint64_t count) const
{
    if (!graphicsContext)
        width = height = 0;
    const LBoundingBox2T<float> unbounded{0, 0, FLT_MAX, FLT_MAX};
    // Tested before the null check, so a null text with a count of 0 still yields a line height,
    // as a caller needs for an empty line.
    if (count == 0) {
        // The height of one line.
        LPaintSurface::MeasureText(*this, width, height, "A", unbounded, m_format);
        width = 0;
        return;
    }
    if (!text) {
        width = height = 0;
        return;
    }
    const LStringLongTemplate<char> part(text, 0, LCharsetsUTF8CharIndexToByteIndex(text, count));
    LPaintSurface::MeasureText(*this, width, height, part.GetString(), unbounded, m_format);
}

float LPaintSurfaceAdvancedTextMeasurer::MeasureTextWidth(const char* text, uint64_t count) const
{
    float width = 0, height = 0;
    MeasureText(width, height, text, count);
    return width;
}

float LPaintSurfaceAdvancedTextMeasurer::MeasureTextWidth(const char16_t *text,
                                                          uint64_t count) const
{
    if (count == 0 || !graphicsContext)
        return 0;
    float width = 0, height = 0;
    LPaintSurface::MeasureText(*this, width, height, text,
                               LBoundingBox2T<float>{0, 0, FLT_MAX, FLT_MAX}, m_format);
    return width;
}

float LPaintSurfaceAdvancedTextMeasurer::MeasureTextHeight(const char* text, int width) const
{
    if (!graphicsContext)
        return 0;
    // A width of 0 or less gives a box without area, which is measured as unbounded, so the text
    // does not wrap at an edge.
    float w = 0, h = 0;
    LPaintSurface::MeasureText(*this, w, h, text,
                               LBoundingBox2T<float>{0, 0, static_cast<float>(width), FLT_MAX},
                               m_format);
    // Rounded up so that a whole number of units holds the text: 13.2 becomes 14.
    return std::ceil(h);
}
