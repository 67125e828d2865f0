#include "library/views/LViewEdit.h"

#include <cmath>
#include <cstring>

#include "library/core/LCharsets.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/LPaintContext.h"
#include "mac/LPaintControl.h"
#include "mac/LPaintSurface.h"
#include "platform/PGC.h"

namespace {

constexpr uint32_t kLViewEditMsgSelectAll = 0x06000bd2;
constexpr uint32_t kLViewEditMsgSetDefaultText = 0x0a000404;
constexpr uint32_t kLViewEditMsgGetLength = 0x0c000bd1;
constexpr uint32_t kLViewEditMsgSetReadOnly = 0x1a000bd3;
constexpr uint32_t kLViewEditMsgSetDigitsOnly = 0x1a000bd4;
constexpr uint32_t kLViewEditMsgGetLongText = 0x24000401;
constexpr uint32_t kLViewEditMsgSetLongText = 0x26000401;
constexpr double kLViewEditBlinkSeconds = 0.53;

using LViewEditBox = LBoundingBox2T<float>;

LGuiColorAlpha LViewEditOpaque(const LGuiColor& colour)
{
    return LGuiColorAlpha{colour.red, colour.green, colour.blue, 255};
}

bool LViewEditOverlap(const LViewEditBox& a, const LViewEditBox& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

template <class P>
LViewEditTemplate<P>::LViewEditTemplate(Container& parent, int id) : Base(parent, id)
{
    Construct();
}

template <class P>
LViewEditTemplate<P>::~LViewEditTemplate()
{
    blinkTimer.Remove();
}

template <class P>
void LViewEditTemplate<P>::Construct()
{
    editText = u"";
    compositionText = u"";
    basePadding = float(this->MapCharacterUnitsToPixelsX(2.0f));
    caretX = 0;
    compositionEndX = 0;
    firstVisibleIndex = caretIndex = selectionAnchor = selectionEnd = 0;
    caretShown = readOnly = digitsOnly = false;
    this->textFormat.trimming = kTextTrimmingNone;
    selectionColour = LViewColour8(30, 144, 255);
    defaultTextColour = LViewColour8(130, 130, 130);
}

template <class P>
void LViewEditTemplate<P>::ViewInit()
{
    Base::ViewInit();
    caretX = this->box.left + MapCharacterIndexToViewPosX(0);
}

// --- Measuring ---

template <class P>
float LViewEditTemplate<P>::MeasureUnits(const LPaintSurfaceAdvancedTextMeasurer& measurer, const char16_t* text,
                                         uint32_t length, uint32_t from, uint32_t to) const
{
    if (to > length)
        to = length;
    if (from >= to)
        return 0;
    const Text part(text, from, to - from);
    return measurer.MeasureTextWidth(part.GetString(), part.GetLength());
}

template <class P>
float LViewEditTemplate<P>::PaddingWith(const LPaintSurfaceAdvancedTextMeasurer& measurer) const
{
    if (this->textFormat.alignmentX != kAlignmentXCenter)
        return basePadding;
    const float rest = MeasureUnits(measurer, editText, GetLength(), firstVisibleIndex, GetLength());
    return std::fmax(basePadding, (this->box.GetWidth() - rest) / 2);
}

template <class P>
float LViewEditTemplate<P>::PositionWith(const LPaintSurfaceAdvancedTextMeasurer& measurer, float padding,
                                         uint32_t index) const
{
    const uint32_t first = firstVisibleIndex;
    if (index > first)
        return padding + MeasureUnits(measurer, editText, GetLength(), first, index);
    return padding - MeasureUnits(measurer, editText, GetLength(), index, first);
}

template <class P>
float LViewEditTemplate<P>::GetTextPaddingFromHorizontalJustification() const
{
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    return PaddingWith(measurer);
}

template <class P>
float LViewEditTemplate<P>::MapCharacterIndexToViewPosX(uint32_t index) const
{
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    return PositionWith(measurer, PaddingWith(measurer), index);
}

template <class P>
uint32_t LViewEditTemplate<P>::MapViewPosXToCharacterIndex(float x) const
{
    const float r = x - this->box.left;
    if (r < 0 && firstVisibleIndex == 0)
        return 0;
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    const float padding = PaddingWith(measurer);
    const uint32_t n = GetLength();
    float average = float(this->MapCharacterUnitsToPixelsX(1.0f));
    if (n > 0)
        average = MeasureUnits(measurer, editText, n, 0, n) / float(n);
    if (!(average > 0))
        average = 1;
    // Far-off points are held to the text's ends before they become an
    // index.
    double guessed = std::trunc(double(r) / average) + double(firstVisibleIndex);
    guessed = std::fmin(std::fmax(guessed, 0.0), double(n));
    const int64_t guess = int64_t(guessed);
    const float d0 = PositionWith(measurer, padding, uint32_t(guess)) - r;
    const int step = d0 < 0 ? 1 : -1;
    int64_t best = guess;
    float bestDistance = std::fabs(d0);
    for (int64_t i = guess + step; i >= 0 && i <= int64_t(n); i += step) {
        const float distance = std::fabs(PositionWith(measurer, padding, uint32_t(i)) - r);
        if (!(distance < bestDistance))
            break;
        best = i;
        bestDistance = distance;
    }
    return uint32_t(best);
}

template <class P>
uint32_t LViewEditTemplate<P>::GetTextLengthForPaint() const
{
    const Text& shown = GetDisplayText();
    const uint32_t length = uint32_t(shown.GetLength());
    if (firstVisibleIndex >= length)
        return 0;
    const float available = std::fmax(0.0f, this->box.GetWidth() - 2 * basePadding);
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    // Widths grow with the count: the largest count that fits, found by
    // halving rather than by trying every count down from the whole rest.
    uint32_t fits = 0, tooMany = length - firstVisibleIndex + 1;
    while (tooMany - fits > 1) {
        const uint32_t middle = fits + (tooMany - fits) / 2;
        if (MeasureUnits(measurer, shown, length, firstVisibleIndex, firstVisibleIndex + middle) <= available)
            fits = middle;
        else
            tooMany = middle;
    }
    return fits;
}

// --- Areas ---

template <class P>
typename LViewEditTemplate<P>::Box LViewEditTemplate<P>::JoinAreas(const Box& a, const Box& b)
{
    if (b.IsEmpty())
        return a.IsEmpty() ? Box{} : a;
    if (a.IsEmpty())
        return b;
    return Box{std::fmin(a.left, b.left), std::fmin(a.top, b.top), std::fmax(a.right, b.right),
               std::fmax(a.bottom, b.bottom)};
}

template <class P>
typename LViewEditTemplate<P>::Box LViewEditTemplate<P>::CaretColumn() const
{
    const float x = compositionText.IsEmpty() ? caretX : compositionEndX;
    return Box{x, this->box.top, x + 1, this->box.bottom};
}

template <class P>
typename LViewEditTemplate<P>::Box LViewEditTemplate<P>::TextArea() const
{
    const Box& b = this->box;
    return Box{b.left + basePadding, b.top, b.right - basePadding, b.bottom};
}

template <class P>
void LViewEditTemplate<P>::InvalidateArea(const Box& area)
{
    if (!area.IsEmpty())
        this->InvalidateView(area);
}

template <class P>
typename LViewEditTemplate<P>::Box LViewEditTemplate<P>::GetInvalidationRectForDefaultText() const
{
    if (defaultText.IsEmpty())
        return Box{};
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    const float left = this->box.left + PaddingWith(measurer);
    return Box{left, this->box.top, left + measurer.MeasureTextWidth(defaultText.GetString(), uint64_t(-1)),
               this->box.bottom};
}

template <class P>
typename LViewEditTemplate<P>::Box LViewEditTemplate<P>::GetInvalidationRectFromIndexToEnd(uint32_t index) const
{
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    const float padding = PaddingWith(measurer);
    const float xi = PositionWith(measurer, padding, index);
    const float xe = PositionWith(measurer, padding, GetLength());
    const Box& b = this->box;
    // Centred and right-aligned text moves as a whole when it changes:
    // all of it, not only the part behind the index.
    if (this->textFormat.alignmentX == kAlignmentXCenter)
        return TextArea();
    if (this->textFormat.alignmentX == kAlignmentXRight)
        return Box{b.right - xe, b.top, b.right - basePadding, b.bottom};
    return Box{b.left + xi, b.top, b.left + xe, b.bottom};
}

template <class P>
typename LViewEditTemplate<P>::Box LViewEditTemplate<P>::CurrentTextArea() const
{
    return editText.IsEmpty() ? GetInvalidationRectForDefaultText() : GetInvalidationRectFromIndexToEnd(0);
}

template <class P>
void LViewEditTemplate<P>::UpdateSelectionRect()
{
    Box next{};
    if (HasSelection()) {
        const uint32_t lower = selectionAnchor < selectionEnd ? selectionAnchor : selectionEnd;
        const uint32_t upper = selectionAnchor < selectionEnd ? selectionEnd : selectionAnchor;
        LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
        measurer.Init();
        const float padding = PaddingWith(measurer);
        const Box& b = this->box;
        const float height = b.GetHeight();
        next = Box{std::fmax(b.left + padding, b.left + PositionWith(measurer, padding, lower)), b.top + 0.15f * height,
                   std::fmin(b.left + PositionWith(measurer, padding, upper), b.right - padding),
                   b.top + 0.85f * height};
        if (next.IsEmpty())
            next = Box{};
    }
    const Box old = selectionRect;
    selectionRect = next;
    if (next == old)
        return;
    if (old.IsEmpty()) {
        InvalidateArea(next);
    } else if (next.IsEmpty()) {
        InvalidateArea(old);
    } else if (!LViewEditOverlap(old, next)) {
        InvalidateArea(old);
        InvalidateArea(next);
    } else {
        // Only the strips between the moved edges, over the full height.
        const Box& b = this->box;
        InvalidateArea(Box{std::fmin(old.left, next.left), b.top, std::fmax(old.left, next.left), b.bottom});
        InvalidateArea(Box{std::fmin(old.right, next.right), b.top, std::fmax(old.right, next.right), b.bottom});
    }
}

// --- Caret ---

template <class P>
void LViewEditTemplate<P>::CursorMove(uint32_t index, bool extend, bool showCaret)
{
    const uint32_t length = GetLength();
    bool selectionChanged = false;
    if (extend) {
        if (!HasSelection())
            selectionAnchor = caretIndex;
        selectionEnd = index < length ? index : length;
        selectionChanged = true;
    } else if (HasSelection()) {
        selectionAnchor = selectionEnd = 0;
        selectionChanged = true;
    }
    if (caretShown)
        this->InvalidateView(CaretColumn());
    caretIndex = index < length ? index : length;

    const Box& b = this->box;
    if (caretIndex < uint64_t(firstVisibleIndex) + 2) {
        const uint32_t back = firstVisibleIndex >= 4 ? firstVisibleIndex - 4 : 0;
        firstVisibleIndex = caretIndex < back ? caretIndex : back;
        caretX = b.left + MapCharacterIndexToViewPosX(caretIndex);
        InvalidateArea(TextArea());
    }
    caretX = b.left + MapCharacterIndexToViewPosX(caretIndex);
    if (b.GetWidth() > 0 && b.GetHeight() > 0 && caretX > b.right - basePadding) {
        const uint32_t first =
            MapViewPosXToCharacterIndex(caretX - (b.right - basePadding) + (b.left + basePadding)) + 1;
        // Never scrolled past the caret itself.
        firstVisibleIndex = first < caretIndex ? first : caretIndex;
        caretX = b.left + MapCharacterIndexToViewPosX(caretIndex);
        InvalidateArea(TextArea());
    }
    if (showCaret) {
        caretShown = true;
        this->InvalidateView(CaretColumn());
        blinkTimer.Install(kLViewEditBlinkSeconds);
    }
    if (selectionChanged)
        UpdateSelectionRect();
}

template <class P>
void LViewEditTemplate<P>::tmntfTimer()
{
    caretShown = !caretShown;
    blinkTimer.Install(kLViewEditBlinkSeconds);
    this->InvalidateView(CaretColumn());
}

template <class P>
void LViewEditTemplate<P>::SelectAll(bool showCaret)
{
    CursorMove(0, false, showCaret);
    CursorMove(GetLength(), true, showCaret);
}

// --- Text ---

template <class P>
void LViewEditTemplate<P>::SetText(const char* utf8)
{
    if (!utf8)
        utf8 = "";
    LStringLongTemplate<char> current;
    LCopyFromUnicode(current, editText.GetString());
    if (std::strcmp(current.GetString(), utf8) == 0)
        return;
    const Box old = CurrentTextArea();
    LCopyToUnicode(editText, utf8);
    const uint32_t length = GetLength();
    // A selection reaching past the new text would index beyond it.
    if (selectionAnchor > length || selectionEnd > length) {
        selectionAnchor = selectionEnd = 0;
        UpdateSelectionRect();
    }
    if (caretIndex > length)
        CursorMove(length, false, true);
    Box area = JoinAreas(old, GetInvalidationRectFromIndexToEnd(0));
    if (editText.IsEmpty())
        area = JoinAreas(area, GetInvalidationRectForDefaultText());
    InvalidateArea(area);
}

template <class P>
int LViewEditTemplate<P>::MessageHandleLongTextSet(LViewMessage message)
{
    if (message.id != kLViewEditMsgSetLongText)
        return 3;
    const Box old = CurrentTextArea();
    message.StringLongGet(editText);
    caretIndex = GetLength();
    firstVisibleIndex = 0;
    const bool hadSelection = HasSelection();
    selectionAnchor = selectionEnd = 0;
    if (hadSelection)
        UpdateSelectionRect();
    CursorMove(GetLength(), false, false);
    Box area = JoinAreas(old, GetInvalidationRectFromIndexToEnd(0));
    if (editText.IsEmpty())
        area = JoinAreas(area, GetInvalidationRectForDefaultText());
    InvalidateArea(area);
    return 1;
}

// --- Messages ---

template <class P>
int LViewEditTemplate<P>::MessageHandler(LViewMessage message)
{
    auto answerBool = [&](bool value) {
        if (message.data && message.size == sizeof(bool))
            *reinterpret_cast<bool*>(message.data) = value;
        return 1;
    };
    switch (message.id) {
    case kLViewMsgSetCursor:
        if (LPaintControl* adapter = this->GetAdapter())
            adapter->SetCursorTypeIBeam();
        return 1;
    case kLViewMsgFocusLost:
        compositionText.Empty();
        blinkTimer.Remove();
        if (caretShown) {
            caretShown = false;
            this->InvalidateView(CaretColumn());
        }
        if (!this->pressed) {
            selectionAnchor = selectionEnd = 0;
            UpdateSelectionRect();
        }
        return Base::MessageHandler(message);
    case kLViewMsgFocusGained:
        blinkTimer.Install(kLViewEditBlinkSeconds);
        if (!caretShown) {
            caretShown = true;
            this->InvalidateView(CaretColumn());
        }
        // A click keeps its caret; the keyboard selects everything.
        if (!this->pressed)
            SelectAll(false);
        return Base::MessageHandler(message);
    case kLViewEditMsgSelectAll:
        SelectAll(false);
        return 1;
    case kLViewMsgGetText:
        if (!message.data)
            return 6;
        LCopyUTF8FromUnicode(reinterpret_cast<char*>(message.data), editText.GetString(), kLViewMessageTextBytes);
        return 1;
    case kLViewMsgSetText: {
        char incoming[kLViewMessageTextBytes] = {0};
        message.StringGet(incoming);
        SetText(incoming);
        return 1;
    }
    case kLViewEditMsgSetDefaultText: {
        char incoming[kLViewMessageTextBytes] = {0};
        message.StringGet(incoming);
        if (std::strcmp(incoming, defaultText.GetString()) != 0) {
            defaultText = incoming;
            if (editText.IsEmpty())
                this->InvalidateView();
        }
        return 1;
    }
    case kLViewEditMsgGetLength:
        if (message.data && message.size == sizeof(int))
            *reinterpret_cast<int*>(message.data) = int(GetLength());
        return 1;
    case kLViewMsgGetCaretBox:
        if (message.data && message.size == sizeof(Box))
            *reinterpret_cast<Box*>(message.data) = Box{caretX, this->box.top, caretX + 1, this->box.bottom};
        return 1;
    case kLViewMsgSetBox: {
        const int answer = Base::MessageHandler(message);
        if (answer == 1)
            caretX = this->box.left + MapCharacterIndexToViewPosX(caretIndex);
        return answer;
    }
    case kLViewMsgFocusTakesText:
    case kLViewMsgWantsArrows:
        return answerBool(true);
    case kLViewMsgSetEnabled:
        if (!message.BoolGet())
            MessageHandler(LViewMessage(kLViewMsgFocusLost, 0, 0));
        return Base::MessageHandler(message);
    case kLViewEditMsgSetReadOnly:
        readOnly = message.BoolGet();
        return 1;
    case kLViewEditMsgSetDigitsOnly:
        digitsOnly = message.BoolGet();
        return 1;
    case kLViewEditMsgGetLongText:
        message.StringLongSet(editText);
        return 1;
    case kLViewEditMsgSetLongText:
        MessageHandleLongTextSet(message);
        return 1;
    default:
        return Base::MessageHandler(message);
    }
}

// --- Painting ---

template <class P>
void LViewEditTemplate<P>::Paint(LPaintContext& context)
{
    const Box& b = this->box;
    const LGuiColor& background = this->enabled ? this->backgroundColour : this->disabledBackgroundColour;
    LPaintSurface::FillRect(context, LGuiSolidBrush(background), b.left, b.top, b.GetWidth(), b.GetHeight());

    if (PGC* gc = context.graphicsContext) {
        const LGuiColor& border = this->borderColour;
        const int x0 = int(b.left), y0 = int(b.top), w = int(b.GetWidth() - 1), h = int(b.GetHeight() - 1);
        PGCSetStrokeColor(gc, (border.red >> 8) / 255.0, (border.green >> 8) / 255.0, (border.blue >> 8) / 255.0, 1.0);
        PGCStrokeRect(gc, PRectMake((x0 < x0 + w ? x0 : x0 + w) + 0.5, (y0 < y0 + h ? y0 : y0 + h) + 0.5,
                                    std::abs(w) - 1, std::abs(h) - 1));
    }

    const float padding = GetTextPaddingFromHorizontalJustification();
    const Box textBox = Box{b.left + padding, b.top, b.right - padding, b.bottom};
    if (editText.IsEmpty() && !defaultText.IsEmpty()) {
        context.SetFont(this->font);
        LPaintSurface::DrawText(context, defaultText.GetString(), textBox, this->textFormat,
                                LGuiSolidBrush(defaultTextColour));
    }

    context.SetFont(this->font);
    if (!selectionRect.IsEmpty())
        LPaintSurface::FillRect(context, LGuiSolidBrush(selectionColour), selectionRect.left, selectionRect.top,
                                selectionRect.GetWidth(), selectionRect.GetHeight());

    const Text& shown = GetDisplayText();
    const Text visibleText(shown.GetString(), firstVisibleIndex, GetTextLengthForPaint());
    if (this->enabled && HasSelection() && !selectionRect.IsEmpty()) {
        LGraphicsPath selection;
        selection.AddRectangle(selectionRect.left, selectionRect.top, selectionRect.GetWidth(),
                               selectionRect.GetHeight());
        LPaintSurface::ClipStackPush(context);
        LPaintSurface::ClipExclude(context, selection);
        context.textColour = LViewEditOpaque(this->textColour);
        context.DrawTextGenericTypographic(visibleText.GetString(), textBox, this->textFormat);
        // Back to the clip of the push, then only the selection: the
        // caller's own clip stays.
        LPaintSurface::ClipStackPop(context);
        LPaintSurface::ClipStackPush(context);
        LPaintSurface::ClipIntersect(context, selection);
        context.textColour = LGuiColorAlpha{0xff00, 0xff00, 0xff00, 255};
        context.DrawTextGenericTypographic(visibleText.GetString(), textBox, this->textFormat);
        LPaintSurface::ClipStackPop(context);
    } else {
        context.textColour = LViewEditOpaque(this->enabled ? this->textColour : this->disabledTextColour);
        context.DrawTextGenericTypographic(visibleText.GetString(), textBox, this->textFormat);
    }

    const float m = 0.15f * b.GetHeight();
    const LGuiColor lineColour = this->textColour;
    if (!compositionText.IsEmpty()) {
        LPaintSurface::FillRect(context, LGuiSolidBrush(LViewColour8(128, 128, 128)), caretX, textBox.top,
                                compositionEndX - caretX, textBox.GetHeight());
        context.DrawTextGenericTypographic(compositionText.GetString(),
                                           Box{caretX, textBox.top, compositionEndX, textBox.bottom}, this->textFormat);
        LPaintSurface::DrawLine(context, caretX, b.bottom - m, compositionEndX, b.bottom - m,
                                LGuiSolidBrush(lineColour), 1.0f, nullptr);
    }
    if (caretShown) {
        const float x = compositionText.IsEmpty() ? caretX : compositionEndX;
        LPaintSurface::DrawLine(context, x, b.top + m, x, b.bottom - m, LGuiSolidBrush(lineColour), 1.0f, nullptr);
    }
    measurerSettings.antiAliasing = context.textAntiAliasing;
}

template class LViewEditTemplate<LPaintControlPrePaint>;
