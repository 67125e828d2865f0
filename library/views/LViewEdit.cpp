/*
 * Runs a one-line text field: it keeps UTF-16 text, turns indexes into x positions by measuring,
 * and repaints the parts an edit touched. Keys, characters and the mouse come in through
 * EventHandler; edits go through RemoveUnits or InsertUnits, and CursorMove then settles caret,
 * scrolling and selection. An edit that removes text takes the old area before the change, because
 * measuring reads the current text. The mapping functions give positions relative to the box,
 * while caretX and selectionRect are on the parent's plane.
 */
#include "library/views/LViewEdit.h"

#include <cmath>
#include <cstring>

#include "library/core/LCharsets.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/windows/LClipboard.h"
#include "mac/windows/LKey.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"

namespace {

constexpr uint32_t kLViewEditMsgSelectAll = 0x06000bd2;
constexpr uint32_t kLViewEditMsgSetDefaultText = 0x0a000404;
constexpr uint32_t kLViewEditMsgGetLength = 0x0c000bd1;
constexpr uint32_t kLViewEditMsgSetReadOnly = 0x1a000bd3;
constexpr uint32_t kLViewEditMsgSetDigitsOnly = 0x1a000bd4;
constexpr uint32_t kLViewEditMsgGetLongText = 0x24000401;
constexpr uint32_t kLViewEditMsgSetLongText = 0x26000401;
// The time between two toggles of the caret, so a full blink on and off takes 1.06 seconds.
constexpr double kLViewEditBlinkSeconds = 0.53;
constexpr uint32_t kLViewEditEventCompositionEnd = 0x9419;
constexpr uint32_t kLViewEditEventComposition = 0x981a;
// Indexes are 32-bit: a text never grows beyond them.
constexpr uint64_t kLViewEditMaxLength = 0x7fffffff;

// The virtual key code of a typed character; the control characters of
// Return, Tab and Delete keep their keys on a layout that knows none.
unsigned LViewEditCharKeyCode(unsigned character)
{
    // A special key carries its key code in the top byte: 0x7b000000 gives 0x7b.
    if (character >= 0x1000000)
        return character >> 24;
    // A character beyond U+FFFF is text on every layout.
    if (character > 0xffff)
        return 0;
    if (const unsigned code = LKey::CharToKeyCode(static_cast<unsigned short>(character & 0xffff)))
        return code;
    switch (character) {
    case 3:
    case 13:
        return kLKeyCodeReturn;
    case 9:
        return kLKeyCodeTab;
    // The Delete key code stands for erasing backwards here; erasing forwards has a key code of
    // its own.
    case 8:
    case 127:
        return kLKeyCodeDelete;
    default:
        return 0;
    }
}

using LViewEditBox = LBoundingBox2T<float>;

} // namespace

template <class P>
LViewEditTemplate<P>::LViewEditTemplate(Container& parent, int id) : Base(parent, id)
{
    Construct();
}

template <class P>
LViewEditTemplate<P>::~LViewEditTemplate()
{
    // A pending blink must not outlive the view it would redraw.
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
    // Equal anchor and end mean that nothing is selected, and the code clears a selection by
    // setting both to 0.
    firstVisibleIndex = caretIndex = selectionAnchor = selectionEnd = 0;
    caretShown = readOnly = digitsOnly = false;
    // The control's default format would end a long text with an ellipsis. Here
    // GetTextLengthForPaint cuts the text to what fits, and the drawn units have to match the
    // indexes.
    this->textFormat.trimming = kTextTrimmingNone;
    selectionColour = LViewColour8(30, 144, 255);
    defaultTextColour = LViewColour8(130, 130, 130);
}

template <class P>
void LViewEditTemplate<P>::ViewInit()
{
    Base::ViewInit();
    // The box's left edge is added because the mapping counts from the box, while caretX is kept
    // on the parent's plane.
    caretX = this->box.left + MapCharacterIndexToViewPosX(0);
}

// --- Measuring ---

template <class P>
float LViewEditTemplate<P>::MeasureUnits(const LPaintSurfaceAdvancedTextMeasurer& measurer, const char16_t* text,
                                         uint32_t length, uint32_t from, uint32_t to) const
{
    // The end is held to the text, and an empty or reversed range measures 0. Callers rely on this
    // and pass ranges without checking them.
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
    // Centred text gets half of the free room on each side, but not less than the base padding. A
    // box 200 wide with 60 of text from the first visible unit on gives 70.
    if (this->textFormat.alignmentX != kAlignmentXCenter)
        return basePadding;
    const float rest = MeasureUnits(measurer, editText, GetLength(), firstVisibleIndex, GetLength());
    return std::fmax(basePadding, (this->box.GetWidth() - rest) / 2);
}

template <class P>
float LViewEditTemplate<P>::PositionWith(const LPaintSurfaceAdvancedTextMeasurer& measurer, float padding,
                                         uint32_t index) const
{
    // An index before the first visible one lies left of the padding and may come out negative.
    // With padding 10, units 8 wide and first 5, index 7 is at 26 and index 3 at -6.
    const uint32_t first = firstVisibleIndex;
    if (index > first)
        return padding + MeasureUnits(measurer, editText, GetLength(), first, index);
    return padding - MeasureUnits(measurer, editText, GetLength(), index, first);
}

template <class P>
float LViewEditTemplate<P>::GetTextPaddingFromHorizontalJustification() const
{
    // Setting up a measurer is repeated in each such call. Code that needs several positions makes
    // one and hands it to PaddingWith and PositionWith.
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
    // Left of the box with nothing scrolled away, the answer can only be 0, so nothing is
    // measured.
    if (r < 0 && firstVisibleIndex == 0)
        return 0;
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    const float padding = PaddingWith(measurer);
    const uint32_t n = GetLength();
    float average = float(this->MapCharacterUnitsToPixelsX(1.0f));
    if (n > 0)
        average = MeasureUnits(measurer, editText, n, 0, n) / float(n);
    // Text whose units have no width would otherwise lead to a division by zero below.
    if (!(average > 0))
        average = 1;
    // Far-off points are held to the text's ends before they become an
    // index.
    double guessed = std::trunc(double(r) / average) + double(firstVisibleIndex);
    guessed = std::fmin(std::fmax(guessed, 0.0), double(n));
    const int64_t guess = int64_t(guessed);
    // The guess leaves the padding out, and the walk below corrects it. With units 8 wide, padding
    // 10, nothing scrolled and r at 50, the guess is 6, which lies at 58; the step goes back to 5,
    // which lies at 50, and 4 is farther again.
    const float d0 = PositionWith(measurer, padding, uint32_t(guess)) - r;
    const int step = d0 < 0 ? 1 : -1;
    int64_t best = guess;
    float bestDistance = std::fabs(d0);
    for (int64_t i = guess + step; i >= 0 && i <= int64_t(n); i += step) {
        const float distance = std::fabs(PositionWith(measurer, padding, uint32_t(i)) - r);
        // Positions grow with the index, so once a step brings no gain, no later one can. On a tie
        // the index found first stays.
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
    // Works on the display text and not on editText, because that is what Paint draws.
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
    // An empty box must not enter the union, since its zero corners would stretch the area to the
    // origin.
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
    // During a composition the caret stands behind the composed text and not at its own index.
    // What is invalidated here has to match where Paint draws it.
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
    // Empty areas end here, so callers can pass on joined or computed boxes without looking at
    // them.
    if (!area.IsEmpty())
        this->InvalidateView(area);
}

template <class P>
typename LViewEditTemplate<P>::Box LViewEditTemplate<P>::GetInvalidationRectForDefaultText() const
{
    // The default text appears when the text becomes empty and goes when it no longer is, so its
    // area has to be repainted at both moments.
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
    // The end position counts padding and text together, so it is taken off the right edge. With a
    // box from 0 to 200, padding 10 and 60 of text, the end is 70 and the area runs from 130 to
    // 190.
    if (this->textFormat.alignmentX == kAlignmentXRight)
        return Box{b.right - xe, b.top, b.right - basePadding, b.bottom};
    // At the text's end this is empty. Deleting the last unit is therefore repainted through the
    // area taken before the deletion.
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
        // Selecting leftwards puts the end before the anchor, so the two are ordered first.
        const uint32_t lower = selectionAnchor < selectionEnd ? selectionAnchor : selectionEnd;
        const uint32_t upper = selectionAnchor < selectionEnd ? selectionEnd : selectionAnchor;
        LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
        measurer.Init();
        const float padding = PaddingWith(measurer);
        const Box& b = this->box;
        const float height = b.GetHeight();
        // The selection is held between the paddings, as part of it may be scrolled out of view.
        // If all of it is, the edges cross and the box is reset to a plain empty one. In height it
        // leaves 15 percent free above and below: 3 to 17 in a box 20 high.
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
    } else if (!LViewBoxesShareArea(old, next)) {
        InvalidateArea(old);
        InvalidateArea(next);
    } else {
        // Only the strips between the moved edges, over the full height.
        const Box& b = this->box;
        // When a selection from 20 to 60 grows to 80, the left strip is empty and dropped, and
        // only 60 to 80 is repainted.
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
        // The anchor is set when a selection begins and then stays. From caret 3, extending to 5
        // and then to 2 leaves the anchor at 3 and selects 2 to 3.
        if (!HasSelection())
            selectionAnchor = caretIndex;
        selectionEnd = index < length ? index : length;
        selectionChanged = true;
    } else if (HasSelection()) {
        selectionAnchor = selectionEnd = 0;
        selectionChanged = true;
    }
    // The old column has to be invalidated before caretX changes, or the old caret would stay on
    // the screen.
    if (caretShown)
        this->InvalidateView(CaretColumn());
    caretIndex = index < length ? index : length;

    const Box& b = this->box;
    // Within two units of the first visible one, the view scrolls back by four so that text before
    // the caret shows. With first 10, caret 11 gives first 6, and caret 2 gives 2, since the caret
    // itself must stay visible. At first 0, carets 0 and 1 come through here too and cause just a
    // repaint. The sum is made in 64 bits so that it cannot wrap.
    if (caretIndex < uint64_t(firstVisibleIndex) + 2) {
        const uint32_t back = firstVisibleIndex >= 4 ? firstVisibleIndex - 4 : 0;
        firstVisibleIndex = caretIndex < back ? caretIndex : back;
        caretX = b.left + MapCharacterIndexToViewPosX(caretIndex);
        InvalidateArea(TextArea());
    }
    caretX = b.left + MapCharacterIndexToViewPosX(caretIndex);
    // A box without a size has no right edge to scroll against, so the view is left where it is.
    if (b.GetWidth() > 0 && b.GetHeight() > 0 && caretX > b.right - basePadding) {
        // The overshoot, measured from the left padding, tells how many units must go, and one
        // more brings the caret inside. In a box from 0 to 100 with padding 10 and units 8 wide,
        // caret 15 lies at 130, which is 40 too far. Position 50 is index 5, so the first unit
        // becomes 6 and the caret lands at 82.
        const uint32_t first =
            MapViewPosXToCharacterIndex(caretX - (b.right - basePadding) + (b.left + basePadding)) + 1;
        // Never scrolled past the caret itself.
        firstVisibleIndex = first < caretIndex ? first : caretIndex;
        caretX = b.left + MapCharacterIndexToViewPosX(caretIndex);
        InvalidateArea(TextArea());
    }
    // Each such move shows the caret and starts the blink anew, so it stays visible while the user
    // types. Without the flag, a caret already shown stays shown.
    if (showCaret) {
        caretShown = true;
        this->InvalidateView(CaretColumn());
        blinkTimer.Install(kLViewEditBlinkSeconds);
    }
    // This comes last because the rectangle is measured from firstVisibleIndex, which the
    // scrolling above may have changed.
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
    // The first move drops any selection and puts the caret at 0, which the second then takes as
    // its anchor. Without it an existing selection would keep its old anchor.
    CursorMove(0, false, showCaret);
    CursorMove(GetLength(), true, showCaret);
}

// --- Text ---

template <class P>
void LViewEditTemplate<P>::SetText(const char* utf8)
{
    if (!utf8)
        utf8 = "";
    // The whole text is compared in UTF-8. Setting the same text again leaves caret, selection and
    // screen untouched.
    LStringLongTemplate<char> current;
    LCopyFromUnicode(current, editText.GetString());
    if (std::strcmp(current.GetString(), utf8) == 0)
        return;
    // Taken while the old text can still be measured; the default text counts if that is what
    // shows.
    const Box old = CurrentTextArea();
    LCopyToUnicode(editText, utf8);
    const uint32_t length = GetLength();
    // A selection reaching past the new text would index beyond it.
    if (selectionAnchor > length || selectionEnd > length) {
        selectionAnchor = selectionEnd = 0;
        UpdateSelectionRect();
    }
    if (caretIndex > length) {
        CursorMove(length, false, true);
    } else {
        // The caret keeps its index; its place follows the new text.
        if (caretShown)
            this->InvalidateView(CaretColumn());
        caretX = this->box.left + MapCharacterIndexToViewPosX(caretIndex);
        if (caretShown)
            this->InvalidateView(CaretColumn());
    }
    Box area = JoinAreas(old, GetInvalidationRectFromIndexToEnd(0));
    if (editText.IsEmpty())
        area = JoinAreas(area, GetInvalidationRectForDefaultText());
    InvalidateArea(area);
}

template <class P>
int LViewEditTemplate<P>::MessageHandleLongTextSet(LViewMessage message)
{
    // Answers 3 to a message that is not its own. MessageHandler calls it for the matching id
    // alone and does not use the answer.
    if (message.id != kLViewEditMsgSetLongText)
        return 3;
    const Box old = CurrentTextArea();
    message.StringLongGet(editText);
    // The indexes are reset before anything is measured, as they belong to the old text. Scrolling
    // starts at 0 again, and CursorMove brings the end of the text into view without switching the
    // caret on.
    caretIndex = GetLength();
    firstVisibleIndex = 0;
    // Has to be asked before the indexes are cleared, since it tells whether there was a selection
    // to repaint.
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
        // The value is written only into a buffer of the right size, but the message counts as
        // handled either way.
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
        // An unfinished composition is dropped with the focus. Emptied first, it also lets
        // CaretColumn give the caret's own column for the repaint below.
        compositionText.Empty();
        blinkTimer.Remove();
        if (caretShown) {
            caretShown = false;
            this->InvalidateView(CaretColumn());
        }
        // While the mouse button is held, the press owns the selection, and losing the focus does
        // not clear it.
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
        // The copy is bounded by the size of a message's text buffer, so the caller must provide
        // room for that many bytes.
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
            // The default text shows only in an empty field; otherwise there is nothing to
            // repaint.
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
        // Gives the caret's own place even during a composition, unlike CaretColumn, which moves
        // to the composed text's end.
        if (message.data && message.size == sizeof(Box))
            *reinterpret_cast<Box*>(message.data) = Box{caretX, this->box.top, caretX + 1, this->box.bottom};
        return 1;
    case kLViewMsgSetBox: {
        const int answer = Base::MessageHandler(message);
        // The base stores the box first. The caret's x is on the parent's plane and would
        // otherwise stay at the old place.
        if (answer == 1)
            caretX = this->box.left + MapCharacterIndexToViewPosX(caretIndex);
        return answer;
    }
    case kLViewMsgFocusTakesText:
    case kLViewMsgWantsArrows:
        // Claiming the arrows makes a dialog leave them to the field, where they move the caret
        // and not the focus.
        return answerBool(true);
    case kLViewMsgSetEnabled:
        // Disabling takes the same path as losing the focus, so blinking, caret and composition
        // end before the base hears of the change.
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
        // Colour channels have 16 bits; the upper 8 are used and scaled to 0 to 1, so 0xff00
        // becomes 255 and then 1.0.
        PGCSetStrokeColor(gc, (border.red >> 8) / 255.0, (border.green >> 8) / 255.0, (border.blue >> 8) / 255.0, 1.0);
        // The half pixel puts the line on whole pixels. A box at 10, 10 of 100 by 20 gives w 99
        // and h 19, and so a rectangle at 10.5, 10.5 of 98 by 18.
        PGCStrokeRect(gc, PRectMake((x0 < x0 + w ? x0 : x0 + w) + 0.5, (y0 < y0 + h ? y0 : y0 + h) + 0.5,
                                    std::abs(w) - 1, std::abs(h) - 1));
    }

    // Drawing uses the same padding as measuring, so units appear where PositionWith expects them.
    const float padding = GetTextPaddingFromHorizontalJustification();
    const Box textBox = Box{b.left + padding, b.top, b.right - padding, b.bottom};
    if (editText.IsEmpty() && !defaultText.IsEmpty()) {
        context.SetFont(this->font);
        LPaintSurface::DrawText(context, defaultText.GetString(), textBox, this->textFormat,
                                LGuiSolidBrush(defaultTextColour));
    }

    context.SetFont(this->font);
    // The selection is filled before the text is drawn, as it would cover the letters otherwise.
    if (!selectionRect.IsEmpty())
        LPaintSurface::FillRect(context, LGuiSolidBrush(selectionColour), selectionRect.left, selectionRect.top,
                                selectionRect.GetWidth(), selectionRect.GetHeight());

    const Text& shown = GetDisplayText();
    // Starts at the first visible unit and holds as many whole units as fit, so no unit is cut at
    // the right edge.
    const Text visibleText(shown.GetString(), firstVisibleIndex, GetTextLengthForPaint());
    // The same text is drawn twice: once outside the selection in the normal colour, once inside
    // it in white. Drawing the full string both times keeps each letter in place, even one that
    // the selection's edge runs through.
    if (this->enabled && HasSelection() && !selectionRect.IsEmpty()) {
        LGraphicsPath selection;
        selection.AddRectangle(selectionRect.left, selectionRect.top, selectionRect.GetWidth(),
                               selectionRect.GetHeight());
        LPaintSurface::ClipStackPush(context);
        LPaintSurface::ClipExclude(context, selection);
        context.textColour = LGuiColorOpaque(this->textColour);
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
        context.textColour = LGuiColorOpaque(this->enabled ? this->textColour : this->disabledTextColour);
        context.DrawTextGenericTypographic(visibleText.GetString(), textBox, this->textFormat);
    }

    const float m = 0.15f * b.GetHeight();
    const LGuiColor lineColour = this->textColour;
    // Composed text is not part of editText yet. It is drawn over the text behind the caret on a
    // grey ground, with a line beneath it.
    if (!compositionText.IsEmpty()) {
        LPaintSurface::FillRect(context, LGuiSolidBrush(LViewColour8(128, 128, 128)), caretX, textBox.top,
                                compositionEndX - caretX, textBox.GetHeight());
        context.DrawTextGenericTypographic(compositionText.GetString(),
                                           Box{caretX, textBox.top, compositionEndX, textBox.bottom}, this->textFormat);
        LPaintSurface::DrawLine(context, caretX, b.bottom - m, compositionEndX, b.bottom - m,
                                LGuiSolidBrush(lineColour), 1.0f, nullptr);
    }
    // The caret leaves the same 15 percent free above and below as the selection does.
    if (caretShown) {
        const float x = compositionText.IsEmpty() ? caretX : compositionEndX;
        LPaintSurface::DrawLine(context, x, b.top + m, x, b.bottom - m, LGuiSolidBrush(lineColour), 1.0f, nullptr);
    }
    // Later measuring follows the smoothing of the last paint, so that widths agree with what was
    // drawn.
    measurerSettings.antiAliasing = context.textAntiAliasing;
}

// --- Editing ---

template <class P>
bool LViewEditTemplate<P>::RemoveUnits(uint32_t from, uint32_t to)
{
    // Removes the units from the first index up to but not including the second. False means that
    // nothing changed. The caret, the selection and the repaint are left to the caller.
    const uint32_t length = GetLength();
    if (to > length)
        to = length;
    if (from >= to)
        return false;
    Text result(editText.GetString(), 0, from);
    result.Append(editText.GetString() + to);
    editText = static_cast<Text&&>(result);
    return true;
}

template <class P>
bool LViewEditTemplate<P>::InsertUnits(uint32_t at, const char16_t* units, uint64_t count)
{
    const uint32_t length = GetLength();
    // The room left is compared, because adding the count to the length could overflow. An empty
    // insertion is refused too, which tells callers that there is nothing to repaint.
    if (!units || count == 0 || count > kLViewEditMaxLength - length)
        return false;
    if (at > length)
        at = length;
    Text result(editText.GetString(), 0, at);
    result.Append(units, count);
    result.Append(editText.GetString() + at);
    editText = static_cast<Text&&>(result);
    return true;
}

template <class P>
void LViewEditTemplate<P>::InvalidateEdit(const Box& area)
{
    // An edit that empties the field brings the default text back, so its area is repainted as
    // well.
    InvalidateArea(editText.IsEmpty() ? JoinAreas(area, GetInvalidationRectForDefaultText()) : area);
}

template <class P>
bool LViewEditTemplate<P>::SelectedTextDelete()
{
    if (!HasSelection())
        return false;
    const uint32_t lower = selectionAnchor < selectionEnd ? selectionAnchor : selectionEnd;
    const uint32_t upper = selectionAnchor < selectionEnd ? selectionEnd : selectionAnchor;
    // The old area reaches to the old end of the text, which can no longer be measured once the
    // units are gone.
    const Box old = GetInvalidationRectFromIndexToEnd(lower);
    RemoveUnits(lower, upper);
    // Anchor and end still index the old text here. This move clears them and sets the caret to
    // where the selection began.
    CursorMove(lower, false, true);
    InvalidateEdit(JoinAreas(old, GetInvalidationRectFromIndexToEnd(lower)));
    this->CommandSendToParent();
    return true;
}

template <class P>
void LViewEditTemplate<P>::EvCharDelete()
{
    if (SelectedTextDelete())
        return;
    const Box old = GetInvalidationRectFromIndexToEnd(caretIndex);
    // The caret keeps its index, since the text behind it moves up. At the end of the text nothing
    // is removed, but the parent is told all the same.
    if (RemoveUnits(caretIndex, caretIndex + 1))
        InvalidateEdit(JoinAreas(old, GetInvalidationRectFromIndexToEnd(caretIndex)));
    this->CommandSendToParent();
}

template <class P>
void LViewEditTemplate<P>::EvCharBackspace()
{
    if (SelectedTextDelete()) {
        this->CommandSendToParent();
        return;
    }
    if (caretIndex > 0) {
        const uint32_t at = caretIndex - 1;
        const Box old = GetInvalidationRectFromIndexToEnd(at);
        RemoveUnits(at, caretIndex);
        // The caret moves before the new area is measured, because the move may scroll the text.
        CursorMove(at, false, true);
        InvalidateEdit(JoinAreas(old, GetInvalidationRectFromIndexToEnd(at)));
    }
    this->CommandSendToParent();
}

template <class P>
void LViewEditTemplate<P>::EvWordDelete()
{
    if (SelectedTextDelete())
        return;
    const char16_t* units = editText.GetString();
    const uint32_t length = GetLength();
    uint32_t end = caretIndex;
    // Takes the rest of the word and then the blanks behind it: "one two three" with the caret at
    // 4 becomes "one three". With the caret on a blank, only the blanks go.
    while (end < length && units[end] > 0x20)
        ++end;
    while (end < length && units[end] >= 0x01 && units[end] <= 0x20)
        ++end;
    const Box old = GetInvalidationRectFromIndexToEnd(caretIndex);
    if (RemoveUnits(caretIndex, end))
        InvalidateEdit(JoinAreas(old, GetInvalidationRectFromIndexToEnd(caretIndex)));
    this->CommandSendToParent();
}

template <class P>
void LViewEditTemplate<P>::EvWordBackspace()
{
    if (SelectedTextDelete())
        return;
    const char16_t* units = editText.GetString();
    uint32_t space = 0;
    // Looks for the nearest space before the caret: "one two" with the caret at 7 becomes "one".
    // If the space is right before the caret, it alone is removed.
    for (uint32_t i = caretIndex; i > 0; --i)
        if (units[i - 1] == u' ') {
            space = i - 1;
            break;
        }
    // The space goes with the word after it; a text starting with its
    // only space is emptied up to the caret.
    const uint32_t from = space;
    const Box old = GetInvalidationRectFromIndexToEnd(from);
    if (RemoveUnits(from, caretIndex)) {
        CursorMove(from, false, true);
        InvalidateEdit(JoinAreas(old, GetInvalidationRectFromIndexToEnd(from)));
    }
    this->CommandSendToParent();
}

template <class P>
void LViewEditTemplate<P>::EvPaste()
{
    // The pasted text replaces the selection. The caret is read afterwards, because deleting the
    // selection moves it.
    SelectedTextDelete();
    Text pasted;
    LClipboardPasteText(pasted);
    const uint32_t at = caretIndex;
    if (InsertUnits(at, pasted.GetString(), pasted.GetLength())) {
        InvalidateEdit(GetInvalidationRectFromIndexToEnd(at));
        CursorMove(at + uint32_t(pasted.GetLength()), false, true);
    }
    this->CommandSendToParent();
}

template <class P>
void LViewEditTemplate<P>::EvCopy()
{
    const uint32_t lower = selectionAnchor < selectionEnd ? selectionAnchor : selectionEnd;
    const uint32_t upper = selectionAnchor < selectionEnd ? selectionEnd : selectionAnchor;
    const Text selected(editText.GetString(), lower, upper - lower);
    LClipboardCopyText(selected.GetString());
}

template <class P>
void LViewEditTemplate<P>::EvCursorSkipWordBack(bool extend)
{
    if (caretIndex == 0)
        return;
    const char16_t* units = editText.GetString();
    uint32_t start = 0, end = caretIndex;
    // Spaces at the start of the text and right before the caret are not words and are left out.
    // In "one two" followed by two spaces, caret 9 goes back to 7, the space at 3 is found, and
    // the caret lands on 4. In the first word it goes to 0.
    while (start < end && units[start] == u' ')
        ++start;
    while (end > start && units[end - 1] == u' ')
        --end;
    uint32_t target = 0;
    for (uint32_t i = end; i > start; --i)
        if (units[i - 1] == u' ') {
            target = i;
            break;
        }
    CursorMove(target, extend, true);
}

template <class P>
void LViewEditTemplate<P>::EvCursorSkipWordForward(bool extend)
{
    const char16_t* units = editText.GetString();
    const uint32_t length = GetLength();
    uint32_t start = caretIndex, end = length;
    while (start < end && units[start] == u' ')
        ++start;
    while (end > start && units[end - 1] == u' ')
        --end;
    uint32_t space = end;
    for (uint32_t i = start; i < end; ++i)
        if (units[i] == u' ') {
            space = i;
            break;
        }
    // With no further word, the caret goes to the end of the whole text, past any trailing spaces.
    // Otherwise it lands behind the space found: from 0 in "one two" the space is 3 and the caret
    // 4.
    if (space == end) {
        CursorMove(length, extend, true);
        return;
    }
    // Counted within the trimmed rest: spaces right after the caret do not
    // add to the step.
    CursorMove(caretIndex + (space - start) + 1, extend, true);
}

template <class P>
void LViewEditTemplate<P>::EvMouseLButtonDown(int x, int)
{
    // Set first, because the focus messages look at it to decide whether the click's caret and
    // selection stay.
    this->pressed = true;
    CursorMove(MapViewPosXToCharacterIndex(float(x) + this->box.left), false, true);
    // With the mouse captured, a drag that leaves the box goes on selecting until the button is
    // released.
    this->MouseCapture(this->handle);
}

template <class P>
void LViewEditTemplate<P>::EvMouseButtonDoubleClicked(int, int)
{
    const char16_t* units = editText.GetString();
    const uint32_t length = GetLength();
    // Starts from the caret that the first click has set, not from the event's point. In "one two"
    // with the caret at 5 it selects 4 to 7, without the space.
    const uint32_t old = caretIndex;
    uint32_t start = 0;
    for (uint32_t i = old; i > 0; --i)
        if (units[i - 1] == u' ') {
            start = i;
            break;
        }
    uint32_t end = old;
    while (end < length && units[end] != u' ')
        ++end;
    CursorMove(start, false, true);
    CursorMove(end, true, true);
}

// --- Input ---

template <class P>
int LViewEditTemplate<P>::EventHandler(LViewEvent event)
{
    int x = 0, y = 0;
    switch (event.id) {
    case kLViewEventLButtonDown:
        if (this->enabled) {
            event.GetPoint(x, y);
            EvMouseLButtonDown(x, y);
        }
        return 1;
    case kLViewEventLButtonUp:
        // A disabled field still reports the click to its parent but takes neither focus nor
        // caret.
        if (!this->enabled) {
            this->CommandSendToParent();
        } else if (this->pressed) {
            // The focus first, while the press still keeps the click's caret.
            this->KeyboardFocusSet(this->handle, true);
            this->pressed = false;
            this->MouseRelease();
        }
        return 1;
    case kLViewEventDoubleClick:
        if (this->enabled) {
            event.GetPoint(x, y);
            EvMouseButtonDoubleClicked(x, y);
        }
        return 1;
    case kLViewEventMouseMove:
        if (this->enabled && this->pressed) {
            event.GetPoint(x, y);
            this->KeyboardFocusSet(this->handle, true);
            // Extending keeps the anchor where the button went down, while the end follows the
            // mouse.
            CursorMove(MapViewPosXToCharacterIndex(float(x) + this->box.left), true, true);
        }
        return 1;
    case kLViewEditEventCompositionEnd: {
        // The area is taken while the composition still has its width, with one pixel more for the
        // caret at its end. Only the preview goes; editText is not touched.
        const Box area{caretX, this->box.top, compositionEndX + 1, this->box.bottom};
        compositionText.Empty();
        InvalidateArea(area);
        return 1;
    }
    case kLViewEventKeyDown:
    case kLViewEventKeyRepeat:
        return EventHandleKeyboard(event);
    case kLViewEventChar:
        return EventHandleKeyChar(event);
    case kLViewEditEventComposition:
        return EventHandleIMEComposition(event);
    default:
        return Base::EventHandler(event);
    }
}

template <class P>
int LViewEditTemplate<P>::EventHandleKeyboard(LViewEvent event)
{
    // An event without a key payload has no key to read. It is marked with status 3 and left to
    // the base.
    if (event.GetPayloadKind() != kLViewEventPayloadKey) {
        event.status = 3;
        return Base::EventHandler(event);
    }
    const unsigned key = unsigned(event.data);
    const uint32_t length = GetLength();
    const bool hasSelection = HasSelection();
    const uint32_t lower = selectionAnchor < selectionEnd ? selectionAnchor : selectionEnd;
    // Keys are compared as a whole with their modifiers, so a combination not listed goes to the
    // base. In a read-only field the editing keys do nothing but still count as handled; copying,
    // selecting and moving go on working.
    if (key == (kLKeyCommand | 'A'))
        SelectAll(true);
    else if (key == (kLKeyCommand | 'C'))
        EvCopy();
    else if (key == (kLKeyCommand | 'V')) {
        if (!readOnly)
            EvPaste();
    } else if (key == LKeyValueOfCode(kLKeyCodeDelete)) {
        if (!readOnly)
            EvCharBackspace();
    } else if (key == LKeyValueOfCode(kLKeyCodeDelete, kLKeyCommand)) {
        if (!readOnly)
            EvWordBackspace();
    } else if (key == LKeyValueOfCode(kLKeyCodeForwardDelete)) {
        if (!readOnly)
            EvCharDelete();
    } else if (key == LKeyValueOfCode(kLKeyCodeForwardDelete, kLKeyCommand)) {
        if (!readOnly)
            EvWordDelete();
    } else if (key == LKeyValueOfCode(kLKeyCodeHome) || key == LKeyValueOfCode(kLKeyCodeHome, kLKeyShift))
        CursorMove(0, key & kLKeyShift, true);
    else if (key == LKeyValueOfCode(kLKeyCodeEnd) || key == LKeyValueOfCode(kLKeyCodeEnd, kLKeyShift))
        CursorMove(length, key & kLKeyShift, true);
    else if (key == LKeyValueOfCode(kLKeyCodeLeft)) {
        // With a selection, Left goes to its lower end and no further; without one it steps back
        // by one.
        if (hasSelection)
            CursorMove(lower, false, true);
        else if (caretIndex > 0)
            CursorMove(caretIndex - 1, false, true);
    } else if (key == LKeyValueOfCode(kLKeyCodeLeft, kLKeyShift)) {
        if (caretIndex > 0)
            CursorMove(caretIndex - 1, true, true);
    } else if (key == LKeyValueOfCode(kLKeyCodeLeft, kLKeyCommand) ||
               key == LKeyValueOfCode(kLKeyCodeLeft, kLKeyCommand | kLKeyShift))
        EvCursorSkipWordBack(key & kLKeyShift);
    else if (key == LKeyValueOfCode(kLKeyCodeRight))
        CursorMove(caretIndex < length ? caretIndex + 1 : length, false, true);
    else if (key == LKeyValueOfCode(kLKeyCodeRight, kLKeyShift)) {
        if (caretIndex < length)
            CursorMove(caretIndex + 1, true, true);
    } else if (key == LKeyValueOfCode(kLKeyCodeRight, kLKeyCommand) ||
               key == LKeyValueOfCode(kLKeyCodeRight, kLKeyCommand | kLKeyShift))
        EvCursorSkipWordForward(key & kLKeyShift);
    else
        return Base::EventHandler(event);
    return 1;
}

template <class P>
int LViewEditTemplate<P>::EventHandleKeyChar(LViewEvent event)
{
    if (event.GetPayloadKind() != kLViewEventPayloadKey) {
        event.status = 3;
        return Base::EventHandler(event);
    }
    const unsigned character = unsigned(event.data);
    const unsigned code = LViewEditCharKeyCode(character);
    // Answered with 0 and left unused, so that Return and Tab stay free for whoever handles them
    // outside the field.
    if (code == kLKeyCodeReturn || code == kLKeyCodeTab)
        return 0;
    if (code == kLKeyCodeDelete) {
        if (!readOnly)
            EvCharBackspace();
        return 1;
    }
    // Control characters, surrogate halves and values past Unicode (a
    // special key carried in the top byte among them) are never text.
    if ((character & ~0x1fu) == 0 || (character >= 0xd800 && character <= 0xdfff) || character > 0x10ffff)
        return 1;
    if (readOnly || (digitsOnly && !(character >= '0' && character <= '9')))
        return 1;
    // The refusals above come first, so a character that is not taken does not cost the user the
    // selection.
    SelectedTextDelete();
    // A character beyond U+FFFF goes in as its surrogate pair.
    char16_t units[2] = {char16_t(character), 0};
    uint32_t count = 1;
    if (character > 0xffff) {
        // The value above 0x10000 is split into two halves of 10 bits. U+1F600 leaves 0xf600,
        // which gives 0xd83d and 0xde00.
        units[0] = char16_t(0xd800 + ((character - 0x10000) >> 10));
        units[1] = char16_t(0xdc00 + ((character - 0x10000) & 0x3ff));
        count = 2;
    }
    const uint32_t at = caretIndex;
    if (!InsertUnits(at, units, count))
        return 1;
    // A length equal to the count means that the field was empty before, so the default text has
    // to be wiped as well.
    InvalidateEdit(GetLength() == count ? JoinAreas(GetInvalidationRectFromIndexToEnd(at), GetInvalidationRectForDefaultText())
                                        : GetInvalidationRectFromIndexToEnd(at));
    // Moves past all inserted units, so the caret does not end up inside a surrogate pair.
    CursorMove(at + count, false, true);
    this->CommandSendToParent();
    return 1;
}

template <class P>
int LViewEditTemplate<P>::EventHandleIMEComposition(LViewEvent event)
{
    if (event.GetPayloadKind() != kLViewEventPayloadKey) {
        event.status = 3;
        return Base::EventHandler(event);
    }
    char utf8[8] = {0};
    LKey(unsigned(event.data)).GetCharUTF8(utf8);
    Text added;
    LCopyToUnicode(added, utf8);
    // Each event adds its character to the composition so far; the text itself stays as it is.
    compositionText.Append(added);
    const float oldEnd = compositionEndX;
    LPaintSurfaceAdvancedTextMeasurer measurer(this->font, measurerSettings);
    measurer.Init();
    compositionEndX = caretX + MeasureUnits(measurer, compositionText, uint32_t(compositionText.GetLength()), 0,
                                            uint32_t(compositionText.GetLength()));
    caretShown = true;
    blinkTimer.Install(kLViewEditBlinkSeconds);
    // Reaches to the farther of the old and new ends, plus a pixel for the caret, so nothing of
    // the old caret remains.
    InvalidateArea(Box{caretX, this->box.top, std::fmax(oldEnd, compositionEndX) + 1, this->box.bottom});
    return 1;
}

// The member bodies are in this source file, so other sources link against this instantiation.
template class LViewEditTemplate<LPaintControlPrePaint>;
