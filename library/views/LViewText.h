#pragma once

#include "library/core/LFontAttributes.h"
#include "library/views/LViewControl.h"
#include "mac/drawing/LDrawTextFormat.h"

// A static text: a label that paints only its text, never a background,
// takes no focus and sends no command.
template <class P>
class LViewTextTemplate : public LViewTemplate<P> {
public:
    using Container = typename LViewTemplate<P>::Container;
    using Box = typename LViewTemplate<P>::Box;

    LViewTextTemplate(Container& parent, int id);
    ~LViewTextTemplate() override = default;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;
    void ViewInit() override;
    // The height of the text laid out at the width, in the text's font.
    virtual int MeasureTextHeightPixels(int width);

    // Only fonts sized in pixels are taken.
    void SetFont(const LFontAttributes& request);
    // The width of the text in its font, rounded up to a whole pixel.
    int MeasureTextWidthPixels() const;

    char text[kLViewMessageTextBytes] = {0};
    LGuiColor textColour{0, 0, 0};
    LGuiColor disabledTextColour{LViewColour8(128, 128, 128)};
    LDrawTextFormat textFormat{kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, true};
    bool enabled = true;
    LFontAttributes font{"", 1.0f, LFontAttributes::kUnitSystemRelative, 0, 1.0f};
};

// The bubble tip a container paints above all its children: a white body
// with an outline and a drop shadow, sized to its text.
template <class P>
class LViewTip : public LViewTextTemplate<P> {
public:
    using Container = typename LViewTextTemplate<P>::Container;
    using Box = typename LViewTextTemplate<P>::Box;

    LViewTip(Container& parent, int id);
    ~LViewTip() override = default;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;

    // Keeps the box's left and top and gives it the size the text needs
    // inside the parent.
    void RequiredDimensionsMeasure(Box& area);
};

// A horizontal one-pixel line across the middle of the box.
template <class P>
class LViewSeparatorHorizontalTemplate : public LViewTemplate<P> {
public:
    using Container = typename LViewTemplate<P>::Container;

    LViewSeparatorHorizontalTemplate(Container& parent, int id);
    ~LViewSeparatorHorizontalTemplate() override = default;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;

    LGuiColor lineColour{LViewColour8(128, 128, 128)};
    float leftInset = 0;
    float rightInset = 0;
};

// A rectangle filled with the background colour.
template <class P>
class LViewPanelTemplate : public LViewTemplate<P> {
public:
    using Container = typename LViewTemplate<P>::Container;

    LViewPanelTemplate(Container& parent, int id) : LViewTemplate<P>(parent, id) {}
    ~LViewPanelTemplate() override = default;

    void Paint(LPaintContext& context) override;
};

using LViewText = LViewTextTemplate<LPaintControlPrePaint>;
using LViewSeparatorHorizontal = LViewSeparatorHorizontalTemplate<LPaintControlPrePaint>;
using LViewPanel = LViewPanelTemplate<LPaintControlPrePaint>;
