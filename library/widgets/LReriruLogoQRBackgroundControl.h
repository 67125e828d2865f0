#pragma once

#include "library/images/LImageBuffer.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintTypes.h"

class LMacWindow;
class LPaintContext;
class PView;
using LWindow = LMacWindow;

// Image resources of the background art.
constexpr int kLBackgroundLogoImage = 357;
constexpr int kLBackgroundQRCodeImage = 358;
constexpr int kLBackgroundProductImage = 787;

// The maker's logo, loaded at construction.
class LReriruLogoBackground {
public:
    LReriruLogoBackground();
    LReriruLogoBackground(const LReriruLogoBackground&) = delete;
    LReriruLogoBackground& operator=(const LReriruLogoBackground&) = delete;
    virtual ~LReriruLogoBackground();

    LImageBuffer logo;
};

// The logo on grey, or the promotional arrangement: the product image,
// a title, a caption and a QR code, centred or in the bottom-left corner.
class LExtendedBackground : public LReriruLogoBackground {
public:
    LExtendedBackground();
    ~LExtendedBackground() override;

    // Stores the flags; for the extended form loads its images and makes
    // and measures the fonts and texts (a null caption: the default one).
    void InitializeBackgroundWithQR(PView* view, bool showExtended, const char* caption, bool cornerLayout);
    void DrawBackground(LPaintContext& context, const LRectangle& rect);
    void BackgroundRectUpdate(const LRectangle& rect);
    void BackgroundRectUpdateBottomLeft(const LRectangle& rect);

    LImageBuffer productImage;
    LImageBuffer qrCode;
    LGuiFont titleFont;
    char titleText[260];
    int titleWidth = 0, titleHeight = 0;
    LGuiFont captionFont;
    char captionText[260];
    int captionWidth = 0, captionHeight = 0;
    int logoX = 0, logoY = 0, logoRight = 0, logoBottom = 0;
    LRectangle qrRect{}, productRect{}, titleRect{}, captionRect{};
    bool showExtended = false;
    bool cornerLayout = false;
};

// The painted control that fills a window's empty area with the art.
class LReriruLogoQRBackgroundControl : public LPaintControlPrePaint {
public:
    LReriruLogoQRBackgroundControl() = default;
    ~LReriruLogoQRBackgroundControl() override = default;

    // Binds to the window's paint control with the id, then sets the art
    // up for the window's view.
    void InitQRBackground(LWindow& window, int id, bool showExtended, const char* caption, bool cornerLayout);
    void InitBackGroundArea(PView* view, bool showExtended, const char* caption, bool cornerLayout);
    void Prepaint(LPaintContext& context) override;

    LExtendedBackground& GetBackground() { return m_background; }

private:
    LExtendedBackground m_background;
};
