/*
 * Draws a grey background with either a centred logo or a promotional arrangement of product
 * image, title, caption and QR code. Setup runs once: it picks the form, loads the images, makes
 * the fonts and measures both texts. Painting then works out the rectangles afresh from the
 * control's current size and draws from them, so resizing needs no handling of its own. The
 * measured text sizes and the image sizes are what the layout methods work from, so setup has to
 * come before the first paint of the promotional form.
 */
#include "library/widgets/LReriruLogoQRBackgroundControl.h"

#include <cmath>
#include <cstring>

#include "library/images/LImage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LPaintTypes.h"

namespace {

const char kLBackgroundTitle[] = "Take Duveziz Anywhere";
const char kLBackgroundDefaultCaption[] =
    "Get Duveziz on your Phone by scanning this QR code with the camera on your device.";

// At most 259 bytes, never ending inside a UTF-8 sequence.
void LBackgroundCopyText(char (&to)[260], const char* from)
{
    // The byte at the cut decides: while it is a continuation byte the cut moves back, so a
    // character that does not fit is dropped whole. With a three-byte character at bytes 258 to
    // 260, n goes from 259 to 258 and 258 bytes are copied.
    size_t n = std::strlen(from);
    if (n > sizeof(to) - 1) {
        n = sizeof(to) - 1;
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(to, from, n);
    to[n] = 0;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool LBackgroundOverlap(const LRectangle& a, const LRectangle& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

LRectangle LBackgroundBox(int left, int top, int width, int height)
{
    return LRectangle{left, top, left + width, top + height};
}

} // namespace

// ---- LReriruLogoBackground

LReriruLogoBackground::LReriruLogoBackground()
{
    // This runs before a form has been chosen, so the logo is loaded for the extended form too,
    // which does not draw it.
    LImage::LoadResource(logo, kLBackgroundLogoImage, LImage::kEncodingPNG);
}

LReriruLogoBackground::~LReriruLogoBackground() = default;

// ---- LExtendedBackground

LExtendedBackground::LExtendedBackground()
{
    // The plain form leaves both texts empty, as its setup returns before filling them.
    titleText[0] = 0;
    captionText[0] = 0;
}

LExtendedBackground::~LExtendedBackground() = default;

void LExtendedBackground::InitializeBackgroundWithQR(PView* view, bool extended, const char* caption, bool corner)
{
    showExtended = extended;
    cornerLayout = corner;
    // The plain form needs nothing but the logo, so its fonts, texts and measured sizes stay
    // unset; DrawBackground must not reach the text code for it.
    if (!showExtended)
        return;
    LImage::LoadResource(qrCode, kLBackgroundQRCodeImage, LImage::kEncodingPNG);
    LImage::LoadResource(productImage, kLBackgroundProductImage, LImage::kEncodingPNG);
    float titleFactor = 3.0f, captionFactor = 1.5f;
    if (cornerLayout) {
        // The product image stands as high as the QR code.
        if (qrCode.IsValid() && productImage.IsValid()) {
            const int height = qrCode.GetHeightPixels();
            // Keeps the proportions: a 300 x 200 product image beside a QR code 100 high becomes
            // 150 x 100. The product is formed in double, so nothing is lost before the rounding.
            const int width = LPaintRoundHalfAway(double(height) * productImage.GetWidthPixels() /
                                               productImage.GetHeightPixels());
            LImageBuffer scaled;
            if (LImage::Resize(productImage, scaled, width, height) && scaled.IsValid())
                productImage.Assign(scaled);
        }
        // Smaller texts for the corner, about 2.31 and 1.15 instead of 3 and 1.5; in both layouts
        // the title is twice the caption's size.
        titleFactor = 30.0f / 13.0f;
        captionFactor = 15.0f / 13.0f;
    }
    titleFont.CreateFromDialog(view, titleFactor, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                               kFontStyleFromSource, kFontStyleFromSource);
    captionFont.CreateFromDialog(view, captionFactor, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                 kFontStyleFromSource, kFontStyleFromSource);
    LBackgroundCopyText(titleText, kLBackgroundTitle);
    LBackgroundCopyText(captionText, caption ? caption : kLBackgroundDefaultCaption);
    // The sizes are taken once here and reused at each paint, so a change of text or font must be
    // followed by a new measurement.
    LGuiFontMeasureText(titleFont, titleText, -1, titleWidth, titleHeight);
    LGuiFontMeasureText(captionFont, captionText, -1, captionWidth, captionHeight);
}

// Stacks image, title and caption around the centre. The right and bottom edges are used as width
// and height, so the rectangle has to start at 0, 0, as the one from Prepaint does.
void LExtendedBackground::BackgroundRectUpdate(const LRectangle& rect)
{
    const int W = rect.right, H = rect.bottom;
    if (!showExtended) {
        // In a window smaller than the logo these go negative, which keeps the logo centred and
        // lets both sides run out of view.
        logoX = (W - logo.GetWidthPixels()) / 2;
        logoY = (H - logo.GetHeightPixels()) / 2;
        logoRight = logoX + logo.GetWidthPixels();
        logoBottom = logoY + logo.GetHeightPixels();
        return;
    }
    const int iw = productImage.GetWidthPixels(), ih = productImage.GetHeightPixels();
    const int tw = titleWidth, th = titleHeight, cw = captionWidth, ch = captionHeight;
    const int qw = qrCode.GetWidthPixels(), qh = qrCode.GetHeightPixels();
    // With H 600, an image 200 high, a title of 40 and a caption of 20, the image starts at (600 -
    // 260) / 2 = 170 and the title at 370 + 13 = 383.
    productRect = LBackgroundBox((W - iw) / 2, (H - (ih + th + ch)) / 2, iw, ih);
    titleRect = LBackgroundBox((W - tw) / 2, productRect.bottom + th / 3, tw, th);
    // The box is narrower than the caption measured, so the text wraps, and 3.5 caption heights
    // leave room for the lines. A caption of 500 x 20 gets a box of 300 x 70.
    const double captionBoxWidth = 0.6 * cw;
    captionRect = LBackgroundBox(int((W - captionBoxWidth) / 2), titleRect.bottom + int(0.3 * ch),
                                 int(captionBoxWidth), int(3.5 * ch));
    qrRect = LRectangle{W - qh / 5 - qw, H - qh / 5 - qh, W - qh / 5, H - qh / 5};
}

// Puts the image in the bottom-left corner with the texts in a column to its right, and the QR
// code in the bottom-right corner. Margins are a fifth of the image or code they belong to. Unlike
// the centred layout, it honours the rectangle's left edge.
void LExtendedBackground::BackgroundRectUpdateBottomLeft(const LRectangle& rect)
{
    const int iw = productImage.GetWidthPixels(), ih = productImage.GetHeightPixels();
    const int tw = titleWidth, th = titleHeight, cw = captionWidth, ch = captionHeight;
    const int qw = qrCode.GetWidthPixels(), qh = qrCode.GetHeightPixels();
    const int imageBottom = rect.bottom - ih / 5;
    productRect = LRectangle{rect.left + iw / 5, imageBottom - ih, rect.left + iw / 5 + iw, imageBottom};
    const int c6 = LPaintRoundHalfAway(0.6 * cw);
    // The column is as wide as the wider of the title and the caption box; the narrower one is
    // centred within it.
    const int m = c6 > tw ? c6 : tw;
    const int g = qw / 5;
    const int column = productRect.right + g;
    // The title ends just above the image's middle and the caption starts just below the title.
    // With imageBottom 580, an image 100 high and a title of 40, the title ends at 580 - 8 - 50 =
    // 522, where the middle is 530.
    const int titleBottom = imageBottom - th / 5 - ih / 2;
    titleRect = LRectangle{column + (m - tw) / 2, titleBottom - th, column + (m - tw) / 2 + tw, titleBottom};
    captionRect = LBackgroundBox(column + (m - c6) / 2, titleBottom + ch / 5, c6, LPaintRoundHalfAway(3.5 * ch));
    qrRect = LRectangle{rect.right - g - qw, rect.bottom - qh / 5 - qh, rect.right - g, rect.bottom - qh / 5};
}

void LExtendedBackground::DrawBackground(LPaintContext& context, const LRectangle& rect)
{
    // The plain form always centres its logo.
    if (showExtended && cornerLayout)
        BackgroundRectUpdateBottomLeft(rect);
    else
        BackgroundRectUpdate(rect);
    LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0x8000, 0x8000, 0x8000, 255}), float(rect.left),
                            float(rect.top), float(rect.right - rect.left), float(rect.bottom - rect.top));
    if (!showExtended) {
        LImage::AlphaDraw(context, logo, logoX, logoY, 1.0f);
        return;
    }
    LImage::AlphaDraw(context, productImage, productRect.left, productRect.top, 1.0f);
    context.textColour = LGuiColorAlpha{0x4000, 0x4000, 0x4000, 255};
    // A copy of the caller's font, put back after each text so that the context leaves with the
    // font it came with.
    LGuiFont saved(context.font);
    context.previousFont.SetFont(context.font);
    context.font.SetFont(titleFont);
    LPaintSurface::_DrawText(context, titleText, titleRect.left, titleRect.top, titleRect.right - titleRect.left,
                             titleRect.bottom - titleRect.top, kAlignmentXCenter, kAlignmentYTop, kTextWrappingWrap,
                             kTextTrimmingNone, true);
    context.font.SetFont(saved);
    context.font.SetFont(captionFont);
    LPaintSurface::_DrawText(context, captionText, captionRect.left, captionRect.top,
                             captionRect.right - captionRect.left, captionRect.bottom - captionRect.top,
                             kAlignmentXCenter, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, true);
    context.font.SetFont(saved);
    // Too small a window has no room for the code beside the texts.
    if (!LBackgroundOverlap(qrRect, titleRect) && !LBackgroundOverlap(qrRect, captionRect))
        LImage::AlphaDraw(context, qrCode, qrRect.left, qrRect.top, 1.0f);
}

// ---- LReriruLogoQRBackgroundControl

void LReriruLogoQRBackgroundControl::InitQRBackground(LWindow& window, int id, bool showExtended, const char* caption,
                                                      bool cornerLayout)
{
    // The control is bound first, since the art is set up for the same window's view.
    Init(window, id);
    InitBackGroundArea(window.GetRootView(), showExtended, caption, cornerLayout);
}

void LReriruLogoQRBackgroundControl::InitBackGroundArea(PView* view, bool showExtended, const char* caption,
                                                        bool cornerLayout)
{
    m_background.InitializeBackgroundWithQR(view, showExtended, caption, cornerLayout);
}

void LReriruLogoQRBackgroundControl::Prepaint(LPaintContext& context)
{
    // The rectangle starts at 0, 0, as BackgroundRectUpdate requires, and has the size of the
    // moment.
    m_background.DrawBackground(context, LRectangle{0, 0, GetWidth(), GetHeight()});
}
