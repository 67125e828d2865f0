#include "library/views/LViewControl.h"

#include <cstdio>
#include <cstring>

#include "library/images/LImage.h"
#include "library/views/LViewContainerScrollable.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/windows/LKey.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LTextLayout.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"

namespace {

constexpr uint32_t kLViewControlMsgSetAlignmentX = 0x0e000403;
constexpr uint32_t kLViewControlMsgSetAlignmentY = 0x0e000404;
constexpr uint32_t kLViewControlMsgSetWrapping = 0x0e00040a;
constexpr uint32_t kLViewControlMsgSetTrimming = 0x0e00040b;
constexpr uint32_t kLViewControlMsgSetBackgroundColour2 = 0x16000102;
constexpr uint32_t kLViewControlMsgSetHoverColour = 0x16000401;
constexpr uint32_t kLViewControlMsgSetPressedColour = 0x16000403;
constexpr uint32_t kLViewControlMsgGetLatched = 0x180008b1;
constexpr uint32_t kLViewControlMsgSetLatched = 0x1a0008b1;
constexpr uint32_t kLViewControlMsgSetImageScale = 0x220008b1;
constexpr uint32_t kLViewControlMsgSetImage = 0x120008b1;
constexpr uint32_t kLViewControlMsgSetHoverImage = 0x120008b2;
constexpr uint32_t kLViewControlMsgLoadImage = 0x0e000401;
constexpr uint32_t kLViewControlMsgLoadHoverImage = 0x0e000402;
// Return without modifiers.
constexpr unsigned kLViewControlKeyReturn = 0x24000000u;

void LViewControlCopyText(char* to, const char* from)
{
    std::snprintf(to, kLViewMessageTextBytes, "%s", from ? from : "");
}

} // namespace

// --- Control ---

template <class P, class B>
LViewControlTemplate<P, B>::LViewControlTemplate(Container& parent, int id) : B(parent, id)
{
    this->borderColour = LViewColour8(173, 173, 173);
}

template <class P, class B>
void LViewControlTemplate<P, B>::ViewInit()
{
    LFontAttributes request = font;
    request.size = float(this->MapCharacterUnitsToPixelsY(1.0f));
    request.sizeUnit = LFontAttributes::kUnitPixels;
    SetFont(request);
}

template <class P, class B>
void LViewControlTemplate<P, B>::SetFont(const LFontAttributes& request)
{
    if (request.sizeUnit != LFontAttributes::kUnitPixels)
        return;
    font = request;
}

template <class P, class B>
int LViewControlTemplate<P, B>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgFocusLost:
    case kLViewMsgFocusGained:
        hasFocus = message.id == kLViewMsgFocusGained;
        if (showsFocusRect && ParentShowsFocusCues())
            this->InvalidateView();
        return 1;
    case kLViewMsgGetText:
        if (!message.data)
            return 6;
        LViewControlCopyText(reinterpret_cast<char*>(message.data), text);
        return 1;
    case kLViewMsgSetText: {
        char incoming[kLViewMessageTextBytes] = {0};
        message.StringGet(incoming);
        if (std::strcmp(incoming, text) != 0) {
            LViewControlCopyText(text, incoming);
            this->InvalidateView();
        }
        return 1;
    }
    case kLViewControlMsgSetAlignmentX:
        textFormat.alignmentX = LAlignmentX(int32_t(message.data));
        return 1;
    case kLViewControlMsgSetAlignmentY:
        textFormat.alignmentY = LAlignmentY(int32_t(message.data));
        return 1;
    case kLViewControlMsgSetWrapping:
        textFormat.wrapping = LTextWrapping(int32_t(message.data));
        return 1;
    case kLViewControlMsgSetTrimming:
        textFormat.trimming = LTextTrimming(int32_t(message.data));
        return 1;
    case kLViewMsgGetFont:
        if (!message.data || message.size != sizeof(LFontAttributes))
            return 6;
        *reinterpret_cast<LFontAttributes*>(message.data) = font;
        return 1;
    case kLViewMsgSetFont:
        if (!message.data || message.size != sizeof(LFontAttributes))
            return 6;
        SetFont(*reinterpret_cast<const LFontAttributes*>(message.data));
        return 1;
    case kLViewMsgSetTextColour:
        message.ColorGet(textColour);
        return 1;
    case kLViewMsgCanTakeFocus:
        return message.BoolSet(enabled && this->visible);
    case kLViewMsgWantsReturn:
    case kLViewMsgWantsTab:
    case kLViewMsgWantsArrows:
        return message.BoolSet(false);
    case kLViewMsgGetEnabled:
        return message.BoolSet(enabled);
    case kLViewMsgIsControl:
        return message.BoolSet(true);
    case kLViewMsgShowsFocusRect:
        return message.BoolSet(showsFocusRect);
    case kLViewMsgSetEnabled: {
        const bool value = message.BoolGet();
        if (value != enabled) {
            enabled = value;
            this->InvalidateView();
        }
        return 1;
    }
    default:
        return B::MessageHandler(message);
    }
}

template <class P, class B>
int LViewControlTemplate<P, B>::EventHandler(LViewEvent event)
{
    switch (event.id) {
    case kLViewEventLButtonDown:
        pressed = true;
        return 1;
    case kLViewEventLButtonUp:
        if (pressed) {
            this->KeyboardFocusSet(this->handle, true);
            this->CommandSendToParent();
            pressed = false;
        }
        return 1;
    case kLViewEventDoubleClick:
        this->CommandSendToParent();
        return 1;
    case kLViewEventMouseOut:
        pressed = false;
        return 1;
    default:
        return B::EventHandler(event);
    }
}

template <class P, class B>
void LViewControlTemplate<P, B>::PaintFocusRect(LPaintContext& context)
{
    if (!hasFocus || !showsFocusRect || !ParentShowsFocusCues())
        return;
    const float half = float(this->MapCharacterUnitsToPixelsX(0.5f)) / 2;
    const Box& b = this->box;
    const Box ring{b.left + half, b.top + half, b.right - half - 1, b.bottom - half - 1};
    LLineStyle dotted;
    dotted.dashStyle = LLineStyle::kDashDot;
    if (context.graphicsContext)
        PGCSetShouldAntialias(context.graphicsContext, false);
    context.antiAliasing = false;
    LPaintSurface::DrawRectangle(context, ring, LGuiSolidBrush(LViewColour8(128, 128, 128)), 1.0f, &dotted);
    if (context.graphicsContext)
        PGCSetShouldAntialias(context.graphicsContext, true);
    context.antiAliasing = true;
}

// --- Control with a tooltip ---

template <class P>
int LViewControlWithTipTemplate<P>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgGetTooltipText:
        if (!message.data)
            return 6;
        LViewControlCopyText(reinterpret_cast<char*>(message.data), tooltipText);
        return 1;
    case kLViewMsgHasTooltip:
        return message.BoolSet(tooltipText[0] != 0);
    case kLViewMsgSetTooltipText:
        message.StringGet(tooltipText);
        return 1;
    default:
        return Control::MessageHandler(message);
    }
}

// --- Button ---

template <class P>
LViewButtonTemplate<P>::LViewButtonTemplate(Container& parent, int id, LAlignmentX buttonAlignment)
    : LViewControlWithTipTemplate<P>(parent, id), alignment(buttonAlignment)
{
    this->textFormat.alignmentX = buttonAlignment;
    this->textFormat.wrapping = kTextWrappingWrap;
    this->disabledBackgroundColour = LViewColour8(225, 225, 225);
    this->showsFocusRect = true;
}

template <class P>
int LViewButtonTemplate<P>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgSetBackgroundColour:
    case kLViewControlMsgSetBackgroundColour2:
        message.ColorGet(this->backgroundColour);
        return 1;
    case kLViewControlMsgSetHoverColour:
        message.ColorGet(hoverBackgroundColour);
        return 1;
    case kLViewMsgSetTextColour:
        message.ColorGet(this->textColour);
        return 1;
    case kLViewControlMsgSetPressedColour:
        message.ColorGet(pressedBackgroundColour);
        return 1;
    case kLViewMsgWantsReturn:
        return message.BoolSet(true);
    case kLViewControlMsgGetLatched:
        return message.BoolSet(latched);
    case kLViewControlMsgSetLatched:
        latched = message.BoolGet();
        this->InvalidateView();
        return 1;
    case kLViewControlMsgSetImageScale: {
        const uint32_t bits = uint32_t(message.data);
        std::memcpy(&imageScale, &bits, sizeof(imageScale));
        return 1;
    }
    default:
        return LViewControlWithTipTemplate<P>::MessageHandler(message);
    }
}

template <class P>
int LViewButtonTemplate<P>::EventHandler(LViewEvent event)
{
    const Box& b = this->box;
    switch (event.id) {
    case kLViewEventMouseMove:
        if (this->pressed) {
            int x = 0, y = 0;
            event.GetPoint(x, y);
            const int t = this->MapCharacterUnitsToPixelsX(1.0f);
            const float width = b.right - b.left, height = b.bottom - b.top;
            // Dragged away beyond the tolerance: the press is taken back.
            if (x < -t || x > width + t || y < -t || y > height + t) {
                this->pressed = false;
                this->InvalidateView();
                return 1;
            }
        }
        break;
    case kLViewEventLButtonUp:
        if (this->parent && this->parent->MouseIsCaptured(this->handle))
            this->parent->MouseRelease();
        break;
    case kLViewEventMouseEnter:
        // Image buttons have no caption to read: their tip shows at once.
        if (!this->text[0] && this->parent)
            this->parent->TooltipShowForControl(this->id, 0, int(b.bottom - b.top) / 2);
        break;
    case kLViewEventKeyDown:
        if (unsigned(event.data) == kLViewControlKeyReturn) {
            this->CommandSendToParent();
            return 1;
        }
        return 0;
    default:
        break;
    }
    const int answer = Control::EventHandler(event);
    switch (event.id) {
    case kLViewEventLButtonDown:
    case kLViewEventDoubleClick:
        if (this->parent)
            this->parent->MouseCapture(this->handle);
        [[fallthrough]];
    case kLViewEventLButtonUp:
    case kLViewEventMouseEnter:
    case kLViewEventMouseOut:
        this->InvalidateView();
        return 1;
    default:
        return answer;
    }
}

template <class P>
void LViewButtonTemplate<P>::PaintBackground(LPaintContext& context)
{
    const LGuiColor& colour = !this->enabled               ? this->disabledBackgroundColour
                              : latched || this->pressed   ? pressedBackgroundColour
                              : this->hover                ? hoverBackgroundColour
                                                           : this->backgroundColour;
    const Box& b = this->box;
    LPaintSurface::FillRect(context, LGuiSolidBrush(colour), float(int(b.left)), float(int(b.top)),
                            float(int(b.right - b.left)), float(int(b.bottom - b.top)));
}

template <class P>
void LViewButtonTemplate<P>::PaintText(LPaintContext& context)
{
    context.SetFont(this->font);
    const LGuiColor& colour = this->enabled ? this->textColour : this->disabledTextColour;
    Box area = this->box;
    if (alignment == kAlignmentXLeft)
        area.left += float(this->MapCharacterUnitsToPixelsX(1.0f));
    else if (alignment == kAlignmentXRight)
        area.right -= float(this->MapCharacterUnitsToPixelsX(1.0f));
    LPaintSurface::DrawText(context, this->text, area, this->textFormat, LGuiSolidBrush(colour));
}

template <class P>
void LViewButtonTemplate<P>::PaintBorder(LPaintContext& context)
{
    if (!context.graphicsContext)
        return;
    const LGuiColor& colour = this->enabled ? this->borderColour : this->disabledBorderColour;
    PGCSetStrokeColor(context.graphicsContext, (colour.red >> 8) / 255.0, (colour.green >> 8) / 255.0,
                      (colour.blue >> 8) / 255.0, 1.0);
    const Box& b = this->box;
    const int x0 = int(b.left), y0 = int(b.top), w = int(b.right - b.left), h = int(b.bottom - b.top);
    PGCStrokeRect(context.graphicsContext, PRectMake(x0 + 0.5, y0 + 0.5, w - 2, h - 2));
}

// --- Text button ---

template <class P>
void LViewButtonWithTextTemplate<P>::Paint(LPaintContext& context)
{
    this->PaintBackground(context);
    this->PaintText(context);
    this->PaintBorder(context);
    this->PaintFocusRect(context);
}

template <class P>
int LViewButtonWithTextTemplate<P>::MeasureTextWidth() const
{
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, LPaintSurfaceAdvancedTextMeasurerSettings());
    if (!measurer.Init())
        return 0;
    return int(measurer.MeasureTextWidth(this->text, uint64_t(-1)));
}

template <class P>
int LViewButtonWithTextTemplate<P>::MessageHandler(LViewMessage message)
{
    if (message.id == kLViewMsgGetTextWidth) {
        if (!message.data || message.size != sizeof(int))
            return 6;
        *reinterpret_cast<int*>(message.data) = MeasureTextWidth();
        return 1;
    }
    return LViewButtonTemplate<P>::MessageHandler(message);
}

// --- Image button ---

template <class P>
void LViewButtonWithImageTemplate<P>::Paint(LPaintContext& context)
{
    this->PaintBackground(context);
    PaintImage(context, images);
    this->PaintBorder(context);
    this->PaintFocusRect(context);
}

template <class P>
int LViewButtonWithImageTemplate<P>::MessageHandler(LViewMessage message)
{
    if (message.id == kLViewControlMsgLoadImage || message.id == kLViewControlMsgLoadHoverImage) {
        LImage::LoadResource(message.id == kLViewControlMsgLoadImage ? images.normal : images.hover,
                             int64_t(message.data), LImage::kEncodingPNG);
        this->InvalidateView();
        return 1;
    }
    if (message.id == kLViewControlMsgSetImage || message.id == kLViewControlMsgSetHoverImage) {
        if (!message.data || message.size != sizeof(LImageBuffer))
            return 6;
        auto* source = reinterpret_cast<LImageBuffer*>(message.data);
        if (!source->IsValid())
            return 6;
        (message.id == kLViewControlMsgSetImage ? images.normal : images.hover).Assign(*source);
        this->InvalidateView();
        return 1;
    }
    return LViewButtonTemplate<P>::MessageHandler(message);
}

template <class P>
const LImageBuffer* LViewButtonWithImageTemplate<P>::GetImageForPainting(const LViewButtonImageData& data) const
{
    if (this->hover && data.hover.IsValid())
        return &data.hover;
    if (data.normal.IsValid())
        return &data.normal;
    return nullptr;
}

template <class P>
typename LViewButtonWithImageTemplate<P>::Box
LViewButtonWithImageTemplate<P>::GetImageRectScaledAndCentered(const LImageBuffer& image) const
{
    if (!image.IsValid())
        return Box{};
    const Box& b = this->box;
    const float width = b.right - b.left, height = b.bottom - b.top;
    const float scaledWidth = width * this->imageScale, scaledHeight = height * this->imageScale;
    const float aspect = float(image.GetWidthPixels()) / float(image.GetHeightPixels());
    float w, h;
    if (scaledWidth / aspect > scaledHeight) {
        w = aspect * scaledHeight;
        h = scaledHeight;
    } else {
        w = scaledWidth;
        h = scaledWidth / aspect;
    }
    const float left = b.left + (width - w) / 2, top = b.top + (height - h) / 2;
    return Box{left, top, left + w, top + h};
}

template <class P>
void LViewButtonWithImageTemplate<P>::PaintImage(LPaintContext& context, const LViewButtonImageData& data)
{
    const LImageBuffer* image = GetImageForPainting(data);
    if (!image)
        return;
    const Box rect = GetImageRectScaledAndCentered(*image);
    const float w = rect.right - rect.left, h = rect.bottom - rect.top;
    float x = rect.left;
    if (this->alignment == kAlignmentXLeft)
        x = this->box.left + float(this->MapCharacterUnitsToPixelsX(1.0f));
    else if (this->alignment == kAlignmentXRight)
        x = this->box.right - float(this->MapCharacterUnitsToPixelsX(1.0f)) - w;
    LPaintSurface::DrawImage(context, *image, x, rect.top, w, h, this->enabled ? 1.0f : 0.5f,
                             LImageInterpolationMode(4));
}

template class LViewControlTemplate<LPaintControlPrePaint, LViewTemplate<LPaintControlPrePaint>>;
template class LViewControlTemplate<LPaintControlPrePaint, LViewContainerScrollableTemplate<LPaintControlPrePaint>>;
template class LViewControlWithTipTemplate<LPaintControlPrePaint>;
template class LViewButtonTemplate<LPaintControlPrePaint>;
template class LViewButtonWithTextTemplate<LPaintControlPrePaint>;
template class LViewButtonWithImageTemplate<LPaintControlPrePaint>;
