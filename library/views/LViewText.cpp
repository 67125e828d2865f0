/*
 * Implements the simple views of the tree: static text, the bubble tip, separator lines and filled
 * panels. Messages change or report the fields, and Paint later draws from them; messages a class
 * does not know go on to its base class. The static text asks for a repaint when a message changes
 * its look, and the tip inherits its text, font and format. The tip's measuring and painting share
 * one set of margins and must be changed together.
 */
#include "library/views/LViewText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LTextLayout.h"
#include "platform/drawing/PGC.h"

namespace {

// These ids are local to this file, so their values must stay equal to the ones senders put in
// their messages.
constexpr uint32_t kLViewTextMsgSetAlignmentX = 0x0e000403;
constexpr uint32_t kLViewTextMsgSetAlignmentY = 0x0e000404;
constexpr uint32_t kLViewTextMsgSetWrapping = 0x0e00040a;
constexpr uint32_t kLViewTextMsgSetTrimming = 0x0e00040b;
constexpr uint32_t kLViewSeparatorMsgSetLineColour = 0x16000102;

} // namespace

// --- Static text ---

template <class P>
LViewTextTemplate<P>::LViewTextTemplate(Container& parent, int id) : LViewTemplate<P>(parent, id)
{
}

template <class P>
void LViewTextTemplate<P>::ViewInit()
{
    // Replaces the system-relative default font with one sized in pixels, one character unit high:
    // if a unit maps to 16 pixels, the font is 16 pixels.
    SetFont(LFontAttributes("", float(this->MapCharacterUnitsToPixelsY(1.0f)), LFontAttributes::kUnitPixels, 0, 1.0f));
}

template <class P>
void LViewTextTemplate<P>::SetFont(const LFontAttributes& request)
{
    // A request in any other unit is ignored without notice, and the earlier font stays.
    if (request.sizeUnit != LFontAttributes::kUnitPixels)
        return;
    font = request;
}

template <class P>
int LViewTextTemplate<P>::MeasureTextHeightPixels(int width)
{
    LPaintSurfaceAdvancedTextMeasurer measurer(font, LPaintSurfaceAdvancedTextMeasurerSettings());
    // If the measurer cannot be set up, the height is reported as 0.
    if (!measurer.Init())
        return 0;
    // Rounded up so that a fraction of a pixel is not lost: 30.2 becomes 31.
    return int(std::ceil(measurer.MeasureTextHeight(text, width)));
}

template <class P>
int LViewTextTemplate<P>::MeasureTextWidthPixels() const
{
    LPaintSurfaceAdvancedTextMeasurer measurer(font, LPaintSurfaceAdvancedTextMeasurerSettings());
    if (!measurer.Init())
        return 0;
    return int(std::ceil(measurer.MeasureTextWidth(text, uint64_t(-1))));
}

template <class P>
void LViewTextTemplate<P>::Paint(LPaintContext& context)
{
    context.SetFont(font);
    // Being disabled changes nothing but the colour; layout and font stay the same.
    LPaintSurface::DrawText(context, text, this->box, textFormat,
                            LGuiSolidBrush(enabled ? textColour : disabledTextColour));
}

template <class P>
int LViewTextTemplate<P>::MessageHandler(LViewMessage message)
{
    // Shared by the four format messages, whose fields may differ in type. The value is in
    // message.data itself, not behind a pointer, and an unchanged value causes no repaint.
    auto setFormatField = [&](auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        const Field value = Field(int32_t(message.data));
        if (value != field) {
            field = value;
            this->InvalidateView();
        }
        return 1;
    };
    switch (message.id) {
    case kLViewTextMsgSetAlignmentX:
        return setFormatField(textFormat.alignmentX);
    case kLViewTextMsgSetAlignmentY:
        return setFormatField(textFormat.alignmentY);
    case kLViewTextMsgSetWrapping:
        return setFormatField(textFormat.wrapping);
    case kLViewTextMsgSetTrimming:
        return setFormatField(textFormat.trimming);
    case kLViewMsgGetTextWidth:
        if (!message.data || message.size != sizeof(int))
            return 6;
        *reinterpret_cast<int*>(message.data) = MeasureTextWidthPixels();
        return 1;
    case kLViewMsgGetText:
        // The caller's buffer must hold kLViewMessageTextBytes bytes, since that is the limit
        // given to snprintf, which also ends the text with a zero.
        if (!message.data)
            return 6;
        std::snprintf(reinterpret_cast<char*>(message.data), kLViewMessageTextBytes, "%s", text);
        return 1;
    case kLViewMsgSetText: {
        // The new text is taken into a local buffer first, so that it can be compared with the
        // current one and an equal text costs no repaint.
        char incoming[kLViewMessageTextBytes] = {0};
        message.StringGet(incoming);
        if (std::strcmp(incoming, text) != 0) {
            std::memcpy(text, incoming, sizeof text);
            this->InvalidateView();
        }
        return 1;
    }
    case kLViewMsgGetFont:
        if (!message.data || message.size != sizeof(LFontAttributes))
            return 6;
        *reinterpret_cast<LFontAttributes*>(message.data) = font;
        return 1;
    case kLViewMsgSetFont:
        if (!message.data || message.size != sizeof(LFontAttributes))
            return 6;
        // The answer 1 means that the message was well formed; SetFont may still have kept the
        // earlier font.
        SetFont(*reinterpret_cast<const LFontAttributes*>(message.data));
        return 1;
    case kLViewMsgSetBox: {
        // Invalidated on both sides of the move: the first call covers the old place, the second
        // the new one. Without the first, the text could stay visible where it was.
        this->InvalidateView();
        const int answer = LViewTemplate<P>::MessageHandler(message);
        this->InvalidateView();
        return answer;
    }
    case kLViewMsgSetTextColour: {
        LGuiColor colour;
        message.ColorGet(colour);
        if (!LGuiColorSame(colour, textColour)) {
            textColour = colour;
            this->InvalidateView();
        }
        return 1;
    }
    case kLViewMsgGetEnabled:
        return message.BoolSet(enabled);
    case kLViewMsgIsControl:
        return message.BoolSet(false);
    case kLViewMsgSetEnabled: {
        const bool value = message.BoolGet();
        if (value != enabled) {
            enabled = value;
            this->InvalidateView();
        }
        return 1;
    }
    default:
        return LViewTemplate<P>::MessageHandler(message);
    }
}

// --- Bubble tip ---

template <class P>
LViewTip<P>::LViewTip(Container& parent, int id) : LViewTextTemplate<P>(parent, id)
{
    this->backgroundColour = LViewColour8(255, 255, 255);
    this->textColour = LViewColour8(0, 0, 0);
    // A tip starts hidden, so creating one draws nothing until it is made visible.
    this->visible = false;
}

template <class P>
void LViewTip<P>::Paint(LPaintContext& context)
{
    const LGuiColor& colour = this->textColour;
    // An opaque copy of the text colour is put in the context; the DrawText call at the end uses
    // this copy.
    context.textColour = LGuiColorOpaque(colour);
    context.SetFont(this->font);
    const Box& b = this->box;
    // The shadow first, two pixels down and right; the body covers the rest.
    LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0, 0, 0, 92}), b.left + 2, b.top + 2,
                            b.right - b.left - 2, b.bottom - b.top - 2);
    // The body stops two pixels short of the box on the right and bottom, which leaves the shadow
    // visible there. In a box 100 wide, the body covers 0 to 98 and the shadow 2 to 100.
    const int left = int(b.left), top = int(b.top);
    const int width = int(b.right - 2 - b.left), height = int(b.bottom - 2 - b.top);
    LPaintSurface::FillRect(context, LGuiSolidBrush(this->backgroundColour), float(left), float(top), float(width),
                            float(height));
    if (PGC* gc = context.graphicsContext) {
        PGCSetStrokeColor(gc, 0, 0, 0, 1);
        PGCSetLineWidth(gc, 1);
        // A one-pixel line is centred on its path, so the half-pixel offset makes it fill exactly
        // one row or column. With left 10 and width 98 the path runs from 10.5 to 107.5 and the
        // line covers 10 to 108, just inside the body.
        PGCStrokeRect(gc, PRectMake(left + 0.5, top + 0.5, width - 1, height - 1));
    }
    // The text is inset by one character width at the sides and a quarter of a character height
    // above and below, besides the two pixels kept for the shadow.
    const float dx = float(this->MapCharacterUnitsToPixelsX(1.0f));
    const float dy = float(this->MapCharacterUnitsToPixelsY(0.25f));
    const Box area{b.left + dx, b.top + dy, b.right - 2 - dx, b.bottom - 2 - dy};
    LPaintSurface::DrawText(context, this->text, area, this->textFormat, LGuiSolidBrush(context.textColour));
}

template <class P>
void LViewTip<P>::RequiredDimensionsMeasure(Box& area)
{
    // A window-less measuring context in the tip's font.
    LPaintSurfaceAdvancedTextMeasurer context(this->font, LPaintSurfaceAdvancedTextMeasurerSettings());
    Box outer{};
    // The parent's box limits how far the text may spread. It is asked for by message, and outer
    // stays all zero if the parent does not fill it.
    this->parent->MessageHandler(LViewMessage(kLViewMsgGetBox, uint64_t(&outer), sizeof(outer)));
    // Both side margins plus the two shadow pixels, the same amounts that Paint takes off. With a
    // character width of 8 this is 18: a text 60 wide gets a box of 78, and Paint is left with 78
    // - 2 - 16 = 60.
    const float dx = float(2 * this->MapCharacterUnitsToPixelsX(1.0f) + 2);
    const float dy = float(2 * this->MapCharacterUnitsToPixelsY(0.25f) + 2);
    const Box room{outer.left, outer.top, outer.right - dx, outer.bottom - dy};
    float width = 0, height = 0;
    LPaintSurface::MeasureText(context, width, height, this->text, room, this->textFormat);
    area.right = area.left + width + dx;
    area.bottom = area.top + height + dy;
}

template <class P>
int LViewTip<P>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgGetTipSize:
        if (!message.data || message.size != sizeof(Box))
            return 6;
        // The box is read as well as written: its left and top must be set by the sender, as right
        // and bottom are counted from them.
        RequiredDimensionsMeasure(*reinterpret_cast<Box*>(message.data));
        return 1;
    case kLViewMsgSetText:
        // The tip is moved and shown around a new text: always repainted.
        message.StringGet(this->text);
        this->InvalidateView();
        return 1;
    default:
        return LViewTextTemplate<P>::MessageHandler(message);
    }
}

// --- Separator ---

template <class P>
LViewSeparatorHorizontalTemplate<P>::LViewSeparatorHorizontalTemplate(Container& parent, int id)
    : LViewTemplate<P>(parent, id)
{
}

template <class P>
void LViewSeparatorHorizontalTemplate<P>::Paint(LPaintContext& context)
{
    LGuiPen pen;
    pen.colour = lineColour;
    pen.width = 1;
    LPaintSurface::SetPen(context, pen);
    const auto& b = this->box;
    // The middle is cut to a whole pixel: top 10 and bottom 21 give 15.5, so the line is drawn at
    // 15.
    const int y = int((b.top + b.bottom) * 0.5f);
    LPaintSurface::DrawLine(context, int(b.left + leftInset), y, int(b.right - rightInset), y);
}

template <class P>
int LViewSeparatorHorizontalTemplate<P>::MessageHandler(LViewMessage message)
{
    if (message.id == kLViewSeparatorMsgSetLineColour) {
        // The colour is only stored here, and Paint picks it up the next time it runs.
        message.ColorGet(lineColour);
        return 1;
    }
    return LViewTemplate<P>::MessageHandler(message);
}

// --- Panel ---

template <class P>
void LViewPanelTemplate<P>::Paint(LPaintContext& context)
{
    PGC* gc = context.graphicsContext;
    // Smoothing is off just for the fill, so the panel's edges stay sharp against its neighbours.
    if (gc)
        PGCSetShouldAntialias(gc, false);
    context.antiAliasing = false;
    const auto& b = this->box;
    // Position and size are each cut to whole pixels: left 10.6 and right 20.4 give a start of 10
    // and a width of 9.
    LPaintSurface::FillRect(context, LGuiSolidBrush(this->backgroundColour), float(int(b.left)), float(int(b.top)),
                            float(int(b.right - b.left)), float(int(b.bottom - b.top)));
    if (gc)
        PGCSetShouldAntialias(gc, true);
    // Left switched on for whatever paints next, whatever the setting was before.
    context.antiAliasing = true;
}

// The bodies above are compiled for this one control type; using the views with another needs
// matching lines here.
template class LViewTextTemplate<LPaintControlPrePaint>;
template class LViewTip<LPaintControlPrePaint>;
template class LViewSeparatorHorizontalTemplate<LPaintControlPrePaint>;
template class LViewPanelTemplate<LPaintControlPrePaint>;
