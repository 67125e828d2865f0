#pragma once

#include "library/core/LFontAttributes.h"
#include "library/images/LImageBuffer.h"
#include "library/views/LViewContainer.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LDrawTextFormat.h"

// A colour from its 8-bit channels, as the views name it.
constexpr LGuiColor LViewColour8(int red, int green, int blue)
{
    return LGuiColor8(red, green, blue);
}

// A drawn view the user works with: enabled or not, focusable, with a text,
// its format, font and colours; a click is told to the parent by command.
template <class P, class B>
class LViewControlTemplate : public B {
public:
    using Container = typename B::Container;
    using Handle = typename B::Handle;
    using Box = typename B::Box;

    LViewControlTemplate(Container& parent, int id);

    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    void ViewInit() override;

    // Only fonts sized in pixels are taken.
    void SetFont(const LFontAttributes& request);
    void PaintFocusRect(LPaintContext& context);

    bool pressed = false;
    bool enabled = true;
    char text[kLViewMessageTextBytes] = {0};
    LDrawTextFormat textFormat{kAlignmentXLeft, kAlignmentYCenter, kTextWrappingNone, kTextTrimmingEllipsis, true};
    LGuiColor disabledBackgroundColour{LViewColour8(200, 200, 200)};
    LGuiColor disabledBorderColour{LViewColour8(212, 208, 200)};
    LGuiColor textColour{0, 0, 0};
    LGuiColor disabledTextColour{LViewColour8(128, 128, 128)};
    bool hasFocus = false;
    bool showsFocusRect = false;
    LFontAttributes font{"", 1.0f, LFontAttributes::kUnitSystemRelative, 0, 1.0f};

protected:
    // The parent shows focus cues (after Tab or arrow navigation).
    bool ParentShowsFocusCues() const { return this->parent && this->parent->focusCuesShown; }
};

template <class P>
class LViewControlWithTipTemplate : public LViewControlTemplate<P, LViewTemplate<P>> {
public:
    using Control = LViewControlTemplate<P, LViewTemplate<P>>;
    using Control::Control;

    int MessageHandler(LViewMessage message) override;

    char tooltipText[kLViewMessageTextBytes] = {0};
};

// A push button: pressed, latched (toggle on) and hover states over the
// control.
template <class P>
class LViewButtonTemplate : public LViewControlWithTipTemplate<P> {
public:
    using Control = typename LViewControlWithTipTemplate<P>::Control;
    using Container = typename Control::Container;
    using Box = typename Control::Box;

    LViewButtonTemplate(Container& parent, int id, LAlignmentX buttonAlignment = kAlignmentXCenter);

    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;

    void PaintBackground(LPaintContext& context);
    void PaintText(LPaintContext& context);
    void PaintBorder(LPaintContext& context);

    bool latched = false;
    LGuiColor hoverBackgroundColour{LViewColour8(225, 239, 251)};
    LGuiColor pressedBackgroundColour{LViewColour8(201, 229, 252)};
    LAlignmentX alignment = kAlignmentXCenter;
    float imageScale = 0.8f;
};

template <class P>
class LViewButtonWithTextTemplate : public LViewButtonTemplate<P> {
public:
    using Container = typename LViewButtonTemplate<P>::Container;
    LViewButtonWithTextTemplate(Container& parent, int id) : LViewButtonTemplate<P>(parent, id) {}

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;
    // The text's width in pixels in the control's font.
    int MeasureTextWidth() const;
};

// The images of an image button, owned by it.
struct LViewButtonImageData {
    LImageBuffer normal;
    LImageBuffer hover;
};

template <class P>
class LViewButtonWithImageTemplate : public LViewButtonTemplate<P> {
public:
    using Container = typename LViewButtonTemplate<P>::Container;
    using Box = typename LViewButtonTemplate<P>::Box;
    LViewButtonWithImageTemplate(Container& parent, int id) : LViewButtonTemplate<P>(parent, id) {}

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;

    void PaintImage(LPaintContext& context, const LViewButtonImageData& data);
    const LImageBuffer* GetImageForPainting(const LViewButtonImageData& data) const;
    Box GetImageRectScaledAndCentered(const LImageBuffer& image) const;

    LViewButtonImageData images;
};

using LViewControl = LViewControlTemplate<LPaintControlPrePaint, LViewTemplate<LPaintControlPrePaint>>;
using LViewControlWithTip = LViewControlWithTipTemplate<LPaintControlPrePaint>;
using LViewButton = LViewButtonTemplate<LPaintControlPrePaint>;
using LViewButtonWithText = LViewButtonWithTextTemplate<LPaintControlPrePaint>;
using LViewButtonWithImage = LViewButtonWithImageTemplate<LPaintControlPrePaint>;
