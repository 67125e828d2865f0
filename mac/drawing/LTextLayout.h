#pragma once

#include <cstdint>

#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGeometry.h"
#include "platform/drawing/PTextLayout.h"

class PFont;
class PPath;

// The text manager: lays out, measures and draws the text of the paint
// operations in the font, colours and outline of a paint context. The
// main thread reuses one manager for every call; other threads make one
// per call (see LPaintSurface::MeasureText and _DrawText).
class LCocoaTextManagerImpl {
public:
    // The one manager of the main thread, made once, with no paint context.
    static LCocoaTextManagerImpl* sharedTextManager();

    LCocoaTextManagerImpl();
    // Keeps the context (not owned).
    explicit LCocoaTextManagerImpl(const LPaintContext* paintData);
    LCocoaTextManagerImpl(const LCocoaTextManagerImpl&) = delete;
    LCocoaTextManagerImpl& operator=(const LCocoaTextManagerImpl&) = delete;
    ~LCocoaTextManagerImpl();

    // The size the text needs in the rectangle (left, top, right, bottom);
    // a rectangle without width or height is unbounded.
    PSize measureTextWithPaintDataTextFormatInRect(const char* text, const LPaintContext* paintData,
                                                   const LDrawTextFormat& format,
                                                   const LBoundingBox2T<float>& rect);
    void drawTextWithPaintDataTextFormatInRectBackground(const char* text,
                                                         const LPaintContext* paintData,
                                                         const LDrawTextFormat& format,
                                                         const LBoundingBox2T<float>& rect,
                                                         bool transparent);

    // Replaces the text, dropping its attributes.
    void setText(const char* text);
    void setFormat(const LDrawTextFormat& format);
    // Shortens the text to what fits, by hand: 1 characters, 2 words,
    // 3 an ellipsis; nothing for 0 or when everything fits.
    void trimText(LTextTrimming trimming);
    void setBoundingRect(PRect rect);
    void updateFont();
    PSize measure();
    void draw();

    void setPaintData(const LPaintContext* paintData) { ppd = paintData; }
    void setTransparentBackground(bool transparent) { bIsTransparent = transparent; }
    PFont* getTextStorageFont() const;  // not retained
    void setTextStorageFont(PFont* font);
    // The platform font of the paint context's font; null without either.
    PFont* getCocoaFont() const;
    // The caller releases the result.
    PFont* createFontFromFontWithSize(PFont* font, double size) const;
    void setTextStorageForegroundColor(const LGuiColorAlpha& colour);
    PSize getTextContainerSize() const;
    void setTextContainerSize(PSize size);

    const char* GetText() const { return nszText.GetString(); }
    PPoint GetOriginPoint() const { return originPoint; }
    double GetOriginPointOffset() const { return dOriginPointOffset; }
    PTextLayout* GetLayout() const { return layout; }

private:
    void ApplyParagraphStyle();
    void EndCall();

    // The text storage, layout manager and text container in one.
    PTextLayout* layout;
    PPoint originPoint;
    double dOriginPointOffset = 0;
    LStringLongTemplate<char> nszText;
    PTextAlignment paragraphAlignment = PTextAlignment::Natural;
    PLineBreakMode paragraphLineBreakMode = PLineBreakMode::WordWrapping;
    PSize nsSizeContainer;
    const LPaintContext* ppd = nullptr;
    bool bIsTransparent = false;
    // The container truncates its last line itself; without that the text
    // is trimmed by hand.
    bool containerHasLineBreakMode = true;
};

// The text itself when it is UTF-8; else the platform's reading of it, kept
// in storage.
const char* LTextLayoutValidText(const char* text, LStringLongTemplate<char>& storage);
// UTF-16 text as UTF-8; false (out untouched) for units that are not
// well-formed.
bool LTextLayoutCopyUTF16(const char16_t* text, LStringLongTemplate<char>& out);

struct LPaintSurfaceAdvancedTextMeasurerSettings {
    bool antiAliasing = true;
};

// Measures text in a font without a window: a paint context over a 1 x 1
// bitmap.
class LPaintSurfaceAdvancedTextMeasurer : public LPaintContext {
public:
    // The last flag is not read.
    LPaintSurfaceAdvancedTextMeasurer(const LFontAttributes& font, bool antiAliasing, bool unused);
    LPaintSurfaceAdvancedTextMeasurer(const LFontAttributes& font,
                                      const LPaintSurfaceAdvancedTextMeasurerSettings& settings);
    ~LPaintSurfaceAdvancedTextMeasurer() override;

    // True when the bitmap context exists.
    bool Init();

    // The first count UTF-8 characters, unbounded; a count of 0 gives
    // width 0 and the height of one line.
    void MeasureText(float& width, float& height, const char* text, uint64_t count) const;
    float MeasureTextWidth(const char* text, uint64_t count) const;
    // The whole text; count only tells whether it is empty.
    float MeasureTextWidth(const char16_t* text, uint64_t count) const;
    // Wrapped to width, rounded up.
    float MeasureTextHeight(const char* text, int width) const;

private:
    PGC* m_bitmapContext = nullptr;
    LDrawTextFormat m_format{kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone,
                             false};
    [[maybe_unused]] int32_t m_unused = 0;
};
