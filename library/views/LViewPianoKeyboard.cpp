/*
 * Draws a range of piano keys, plays them with the mouse and turns computer keys into notes. A
 * note's index is its key within the octave plus 12 * (octave + 1), so octave -1 begins at 0.
 * Messages change the range, the width and the octave that the computer keys play, while events
 * drive the mouse. Paint also records the rectangle of each key it draws, and hit testing and
 * partial repaints rely on those, so they follow the last painted layout. Notes leave as commands
 * to the parent, with a flag added to the note number.
 */
#include "library/views/LViewPianoKeyboard.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "library/core/LSettings.h"
#include "library/views/LViewContainer.h"
#include "library/views/LViewText.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

LGuiPen LViewPianoPen(int red, int green, int blue)
{
    LGuiPen pen;
    pen.style = LGuiPen::kStyleSolid;
    pen.colour = LViewColour8(red, green, blue);
    pen.width = 1;
    return pen;
}

// Takes 64-bit values so that callers can add and multiply without overflow before the result is
// limited to the range of an int.
int LViewPianoClamp(int64_t value, int64_t low, int64_t high)
{
    return int(value < low ? low : value > high ? high : value);
}

// The white keys among the keys from first to last, both within the
// octave.
int LViewPianoWhiteKeysBetween(int first, int last)
{
    // The bounds are cut to 0 and 11, and a last key before the first gives 0. From 0 to 4 the
    // count is 3, for the keys 0, 2 and 4.
    int n = 0;
    for (int key = first < 0 ? 0 : first; key <= last && key <= 11; ++key)
        n += LViewPianoKeyboardView::IsWhiteKey(key);
    return n;
}

// The index is the distance in semitones from the C of the current octave position. "A" is that C,
// "K" at 12 is the next C and "]" at 18 is the F sharp above it.
const char* const kLViewPianoKeyLabels[19] = {"A", "W", "S", "E", "D", "F", "T", "G", "Y", "H",
                                              "U", "J", "K", "O", "L", "P", ";", "'", "]"};

} // namespace

LViewPianoKeyboardView::LViewPianoKeyboardView(Container& parent, int viewId)
    : View(parent, viewId),
      whiteKeyRightPen(LViewPianoPen(255, 255, 255)),
      whiteKeyLeftPen(LViewPianoPen(120, 120, 120)),
      whiteKeyBottomPen(LViewPianoPen(180, 180, 180)),
      blackKeyInnerPen(LViewPianoPen(180, 180, 180))
{
    backgroundColour = LViewColour8(64, 64, 64);
    char stored[260] = {0};
    LUserSettingGetString("VPKSettings", "bShowKeyText", "", stored);
    // Only a leading 0 turns the texts off, so a setting that was never stored leaves them on.
    showKeyTexts = stored[0] != '0';
}

LViewPianoKeyboardView::~LViewPianoKeyboardView() = default;

void LViewPianoKeyboardView::ViewInit()
{
    // The names of the keys show in the container's bubble tip.
    if (parent && (parent->tipView.IsNull() || LViewError::IsViewError(handleTable->Lookup(parent->tipView)))) {
        auto& tip = parent->AddNewChildView<LViewTip<LPaintControlPrePaint>>(-1, Box{});
        parent->tipView = tip.handle;
    }
    // Horizontal sizes too are in character heights.
    octaveWidth = MapCharacterUnitsToPixelsY(21.3f);
    octaveWidthMax = MapCharacterUnitsToPixelsY(45.6f);
    octaveWidthMin = MapCharacterUnitsToPixelsY(15.2f);
    octaveWidthStep = MapCharacterUnitsToPixelsY(1.0f);
    // No note has the number -1, so no key is left out, and the keys within reach of the computer
    // keyboard start highlighted.
    ClearPressed(-1);
}

// Expects a key within the octave, 0 to 11. A full note number has to be reduced by % 12 first, as
// 12 and above answer false.
bool LViewPianoKeyboardView::IsWhiteKey(int key)
{
    switch (key) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
        return true;
    default:
        return false;
    }
}

int LViewPianoKeyboardView::GetFirstKeyIndex() const
{
    // The full span of octaves shows every note, whatever lowKey and highKey say.
    if (lowOctave == -1 && highOctave == 9)
        return 0;
    // Key 0 of octave 3 gives 0 + 12 * 4 = 48. A start beyond the notes is cut to kNoteCount,
    // which leaves an empty range.
    return LViewPianoClamp(int64_t(lowKey) + 12 * (int64_t(lowOctave) + 1), 0, kNoteCount);
}

// Answers one past the last key, for use as a loop end: key 11 of octave 4 gives 11 + 60 + 1 = 72.
// The lower limit is the first key, so a reversed range comes out empty.
int LViewPianoKeyboardView::GetEndKeyIndex() const
{
    if (lowOctave == -1 && highOctave == 9)
        return kNoteCount;
    // A range reaching past the notes ends with them.
    return LViewPianoClamp(int64_t(highKey) + 12 * (int64_t(highOctave) + 1) + 1, GetFirstKeyIndex(), kNoteCount);
}

int LViewPianoKeyboardView::GetKeyHeight() const
{
    return MapCharacterUnitsToPixelsY(shortKeys ? 10.0f : 14.0f);
}

// Shares the octave width out in whole pixels so that the seven white keys add up to it exactly;
// otherwise the octaves would drift apart. At w = 100, b is 8 and the five semitones from C to E
// take 40: 13, 13 and 14. The remaining 60 give 15 to each key from F to B.
int LViewPianoKeyboardView::GetKeyWidth(LPianoKeyboardKey key) const
{
    const int w = octaveWidth;
    const int b = w / 12;
    // C to E share five semitones, F to B the rest.
    const int e = 5 * b / 3, f = 5 * b - 3 * e;
    // The remainder of the division goes one pixel at a time to B, then A, then G. At w = 112 the
    // rest is 67, so F gets 16 and the other three 17.
    const int a = w - 5 * b, g = a / 4, r = a % 4;
    switch (key) {
    case kLPianoKeyC:
        return e;
    case kLPianoKeyD:
        return f > 1 ? e + 1 : e;
    case kLPianoKeyE:
        return f > 0 ? e + 1 : e;
    case kLPianoKeyF:
        return g;
    case kLPianoKeyG:
        return r > 2 ? g + 1 : g;
    case kLPianoKeyA:
        return r > 1 ? g + 1 : g;
    case kLPianoKeyB:
        return r > 0 ? g + 1 : g;
    default:
        return b;
    }
}

// The width from the C of the octave position to the right edge of the F sharp 18 semitones above:
// an octave, C to E, F, and half a black key. At w = 120 that is 120 + 50 + 17 + 5 = 192.
int LViewPianoKeyboardView::GetComputerKeysWidth() const
{
    const int w = octaveWidth;
    return w + w / 24 + 5 * (w / 12) + (w - 5 * (w / 12)) / 4;
}

float LViewPianoKeyboardView::GetPianoWidth() const
{
    const int w = octaveWidth;
    const float x = float(w) / 7;
    // Starts from the full keyboard: ten whole octaves, then C to G of octave 9 and one closing
    // pixel. At w = 140 this is 1400 + 55 + 42 + 1 = 1498.
    int64_t width = 10 * int64_t(w) + 5 * (w / 12) + 2 * ((w - 5 * (w / 12)) / 4) + 1;
    // What lies outside the range is taken off again, with parts of an octave counted as white
    // keys of w / 7. That is an average, so the result is close to the painted width but not
    // always equal. At w = 140, whole octaves 3 to 5 give 1498 - 560 - 520 = 418.
    if (lowOctave >= 0)
        width -= (int64_t(lowOctave) + 1) * w;
    if (highOctave <= 8)
        width -= (8 - int64_t(highOctave)) * w + int64_t(5 * x);
    if (lowKey != 0)
        width -= int64_t(float(LViewPianoWhiteKeysBetween(0, lowKey - 1)) * x);
    if (highKey != 11) {
        int n = LViewPianoWhiteKeysBetween(highKey, 9);
        // Octave 9 ends at G.
        if (highOctave >= 9)
            n = highKey > 6 ? 0 : n - 2;
        width -= int64_t(float(n) * x);
    }
    return float(width);
}

void LViewPianoKeyboardView::SetKeyState(int note, LPianoKeyState state)
{
    // An unchanged state returns early, which lets ClearPressed run over all notes while only the
    // keys that really change are repainted.
    if (note < 0 || note >= kNoteCount || keyStates[note] == state)
        return;
    keyStates[note] = state;
    InvalidateNoteRegion(note);
}

// Puts the keys back to their resting look: highlighted within reach of the computer keys, normal
// elsewhere. The note given as except is left as it is, and -1 leaves out none.
void LViewPianoKeyboardView::ClearPressed(int except)
{
    // A position below the notes has no window: every key is normal.
    const int64_t low = 12 * (int64_t(octavePosition) + 1);
    // The reach is 19 notes, cut at 127. Position 4 gives 60 to 78, position 9 gives 120 to 127.
    const int64_t high = low + 18 < 127 ? low + 18 : 127;
    for (int note = 0; note < kNoteCount; ++note)
        if (note != except)
            SetKeyState(note, note >= low && note <= high ? kLPianoKeyStateHighlighted : kLPianoKeyStateNormal);
}

void LViewPianoKeyboardView::CmOctavePositionSet(int position)
{
    if (position == octavePosition)
        return;
    const int previous = octavePosition;
    // Set before ClearPressed, which works out the highlighted keys from it.
    octavePosition = position;
    ClearPressed(-1);
    // A strip over the old and the new computer-key windows, with the
    // octaves before the first shown one taken off its left end.
    const int64_t w = octaveWidth;
    // A first octave that begins part way counts as a whole skipped one. The strip then starts a
    // little too far left, but never to the right of the keys it has to cover.
    const int64_t skipped = int64_t(lowOctave) + 1 + (lowKey != 0 ? 1 : 0);
    const int64_t lower = previous < position ? previous : position;
    const int64_t upper = previous < position ? position : previous;
    // The strip is needed because a key highlighted before and after the move changes its label
    // but not its state, and so is not repainted by ClearPressed. The extra B at the left and G at
    // the right carry the labels for offsets -1 and 19. At w = 120 over the full range, a move
    // from 4 to 5 covers 582 to 929.
    const int64_t left = (lower + 1 - skipped) * w - GetKeyWidth(kLPianoKeyB);
    const int64_t right = (upper + 1) * w + GetComputerKeysWidth() + GetKeyWidth(kLPianoKeyG);
    Box strip = box;
    if (float(left) > strip.left)
        strip.left = float(left);
    if (float(right) < strip.right)
        strip.right = float(right);
    if (strip.right > strip.left)
        InvalidateView(strip);
}

// Repaints the place where the last Paint put the key, so after a change of width the whole view
// has to be repainted instead.
void LViewPianoKeyboardView::InvalidateNoteRegion(int note)
{
    if (note < 0 || note >= kNoteCount)
        return;
    const LRectangle& r = keyRects[note];
    InvalidateView(Box{float(r.left), float(r.top), float(r.right), float(r.bottom)});
}

void LViewPianoKeyboardView::SendNoteDown(int note)
{
    SetKeyState(note, kLPianoKeyStatePressed);
    // The number and the flag travel in one value, so the flag bits must lie above the largest
    // note.
    CommandSendToParentWithData(note | kLViewPianoNoteOn);
}

// Finds the key under a point, or -1 if there is none. A black key wins at once, while a white one
// is only remembered, since a black key lying over it may come later in the loop.
int LViewPianoKeyboardView::MapPixelToNote(int x, int y) const
{
    int white = -1;
    const int end = GetEndKeyIndex();
    for (int note = GetFirstKeyIndex(); note < end; ++note) {
        const LRectangle& r = keyRects[note];
        if (x < r.left || x > r.right || y < r.top || y > r.bottom)
            continue;
        // Black keys lie over the white ones.
        if (!IsWhiteKey(note % 12))
            return note;
        // The edges count as inside, so neighbouring white keys share a column of pixels; the
        // lower note gets it.
        if (white < 0)
            white = note;
    }
    return white;
}

// The buffer must hold three characters, two for the label and one for the terminator. An offset
// outside -1 to 19 gives an empty text.
void LViewPianoKeyboardView::GetMappedKeyTextFromNoteOffset(int offset, char* text)
{
    if (!text)
        return;
    const char* label = "";
    if (offset >= 0 && offset <= 18)
        label = kLViewPianoKeyLabels[offset];
    else if (offset == 19)
        label = "X>";
    else if (offset == -1)
        label = "<Z";
    std::snprintf(text, 3, "%s", label);
}

// Painting

int LViewPianoKeyboardView::MeasureKeyText(LPaintContext& context, const char* text, int size)
{
    // The font has to match the one in DrawKeyText, or texts centred with this width would sit off
    // centre. The width is rounded up to whole pixels.
    LFontRestoreScope restore(context);
    context.SetFont(LFontAttributes("", float(size), LFontAttributes::kUnitPixels, 0));
    float width = 0, height = 0;
    LPaintSurface::MeasureText(context, width, height, text, Box{0, 0, 0, 0}, LDrawTextFormat::GenericTypographic());
    return int(std::ceil(width));
}

void LViewPianoKeyboardView::DrawKeyText(LPaintContext& context, const char* text, int size, const LGuiColor& colour,
                                         int x, int y)
{
    LFontRestoreScope restore(context);
    context.SetFont(LFontAttributes("", float(size), LFontAttributes::kUnitPixels, 0));
    context.DrawTextGenericTypographic(text, std::strlen(text), LPointTemplate<float>{float(x), float(y)},
                                      LGuiSolidBrush(colour));
}

// Paints in two passes, because a black key covers parts of both white neighbours and would be cut
// by the second one in a single pass. Both passes store the key rectangles for the mouse.
void LViewPianoKeyboardView::Paint(LPaintContext& context)
{
    LPaintSurface::FillRect(context, LGuiSolidBrush(backgroundColour), box.left, box.top, box.right - box.left,
                            box.bottom - box.top);
    const int first = GetFirstKeyIndex(), end = GetEndKeyIndex();
    // A black key is 9/14 as long as a white one: 90 for a height of 140. DrawBlackKey works this
    // out again, so the two must agree or clicks would miss the drawn shape.
    const int height = GetKeyHeight(), blackHeight = height * 9 / 14;
    int x = 0;
    for (int note = first; note < end; ++note) {
        const auto key = LPianoKeyboardKey(note % 12);
        if (!IsWhiteKey(key))
            continue;
        const int w = GetKeyWidth(key);
        DrawWhiteKey(context, key, x, note / 12 - 1, keyStates[note]);
        keyRects[note] = LRectangle{x, 0, x + w, height};
        x += w;
    }
    // Black keys over the white ones, centred on the boundary of their
    // neighbours.
    x = 0;
    for (int note = first; note < end; ++note) {
        const auto key = LPianoKeyboardKey(note % 12);
        const int w = GetKeyWidth(key);
        if (IsWhiteKey(key)) {
            // Only white keys move x on, so at a black key x is the right edge of the white key
            // before it.
            x += w;
            continue;
        }
        // With an octave width of 100, C ends at 13 and a black key is 8 wide, so the first one
        // runs from 9 to 17.
        const int left = x - w / 2;
        keyRects[note] = LRectangle{left, 0, left + w, blackHeight};
        DrawBlackKey(context, key, left, note / 12 - 1, keyStates[note]);
    }
}

void LViewPianoKeyboardView::DrawWhiteKey(LPaintContext& context, LPianoKeyboardKey key, int x, int octave,
                                          LPianoKeyState state)
{
    const int w = GetKeyWidth(key), h = GetKeyHeight();
    LPaintSurface::SetPen(context, whiteKeyLeftPen);
    LPaintSurface::DrawLine(context, x, 0, x, h);
    const LGuiColor face = state == kLPianoKeyStatePressed       ? LViewColour8(194, 194, 195)
                           : state == kLPianoKeyStateHighlighted ? LViewColour8(255, 255, 255)
                                                                 : LViewColour8(217, 217, 219);
    // Leaves one column free at each side for the edge lines.
    LPaintSurface::FillRect(context, LGuiSolidBrush(face), float(x + 1), 0, float(w - 2), float(h));
    if (showKeyTexts) {
        const LGuiColor grey = LViewColour8(128, 128, 128);
        if (key == kLPianoKeyC) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", octave);
            const int letterSize = MapCharacterUnitsToPixelsY(1.2f);
            const int numberSize = MapCharacterUnitsToPixelsY(0.9f);
            const int letterWidth = MeasureKeyText(context, "C", letterSize);
            const int numberWidth = MeasureKeyText(context, number, numberSize);
            // The letter and the smaller octave number are centred as one text, then drawn side by
            // side.
            const int left = x + (w - letterWidth - numberWidth) / 2;
            DrawKeyText(context, "C", letterSize, grey, left, h - letterSize - 2);
            DrawKeyText(context, number, numberSize, grey, left + letterWidth, h - numberSize - 2);
        }
        // The distance from the first computer key in semitones. With the octave position at 4,
        // the E of octave 5 gives 4 + 12 = 16, which is labelled ";".
        const int64_t offset = key + 12 * (int64_t(octave) - octavePosition);
        if (offset >= -1 && offset <= 19) {
            char label[3];
            GetMappedKeyTextFromNoteOffset(int(offset), label);
            const int size = MapCharacterUnitsToPixelsY(1.4f);
            const int width = MeasureKeyText(context, label, size);
            // The two end labels are grey because they lie outside the playable offsets 0 to 18.
            // The height starts from 9/14 of the key, which puts the text below the black keys.
            DrawKeyText(context, label, size, offset == -1 || offset == 19 ? grey : LViewColour8(0, 0, 0),
                        x + (w - width) / 2, h * 9 / 14 + size / 2);
        }
    }
    // A pressed key has no light right edge.
    if (state != kLPianoKeyStatePressed) {
        LPaintSurface::SetPen(context, whiteKeyRightPen);
        LPaintSurface::DrawLine(context, x + w - 1, 0, x + w - 1, h);
    }
    LPaintSurface::SetPen(context, whiteKeyBottomPen);
    LPaintSurface::DrawLine(context, x + 1, h - 1, x + w - 1, h - 1);
}

void LViewPianoKeyboardView::DrawBlackKey(LPaintContext& context, LPianoKeyboardKey key, int x, int octave,
                                          LPianoKeyState state)
{
    // For a key height of 140, h is 90. The gradient then ends at 78, or at 84 when the key is
    // pressed.
    const int w = GetKeyWidth(key), h = GetKeyHeight() * 9 / 14;
    const bool highlighted = state == kLPianoKeyStateHighlighted;
    const LGuiColorAlpha face = highlighted ? LGuiColorOpaque8(60, 60, 60) : LGuiColorOpaque8(0, 0, 0);
    const LGuiColorAlpha end = highlighted ? LGuiColorOpaque8(128, 128, 128) : LGuiColorOpaque8(69, 69, 73);
    // A pressed key shows a shorter front edge.
    const int g = state == kLPianoKeyStatePressed ? h * 14 / 15 : h * 7 / 8;
    LPaintSurface::FillRect(context, LGuiSolidBrush(face), float(x), 0, float(w), float(h - 2));
    LPaintSurface::_FillRectGradient(context, face, end, true, x, 0, w, g);
    // A fifth of the width on each side: with w = 10 the inner lines stand at 2 and 8.
    const int d = w / 5;
    LPaintSurface::SetPen(context, blackKeyInnerPen);
    LPaintSurface::DrawLine(context, x + d, 0, x + d, g);
    LPaintSurface::DrawLine(context, x + w - d, 0, x + w - d, g);
    // The gradient shows only between the two lines.
    LPaintSurface::FillRect(context, LGuiSolidBrush(face), float(x), 0, float(d), float(h - 2));
    LPaintSurface::FillRect(context, LGuiSolidBrush(face), float(x + w - d), 0, float(d), float(h - 2));
    if (showKeyTexts) {
        const int64_t offset = key + 12 * (int64_t(octave) - octavePosition);
        // Offsets -1 and 19 need no case here, as they fall on B and G, which are white.
        if (offset >= 0 && offset <= 18) {
            char label[3];
            GetMappedKeyTextFromNoteOffset(int(offset), label);
            const int size = MapCharacterUnitsToPixelsY(1.2f);
            const int width = MeasureKeyText(context, label, size);
            DrawKeyText(context, label, size, LViewColour8(255, 255, 255), x + (w - width) / 2 + 1,
                        h * 7 / 8 - int(float(size) * 1.5f) - 2);
        }
    }
}

// Mouse playing

void LViewPianoKeyboardView::EvMouseLButtonDown(int x, int y)
{
    const int note = MapPixelToNote(x, y);
    if (note < 0)
        return;
    SetKeyState(note, kLPianoKeyStatePressed);
    CommandSendToParentWithData(note | kLViewPianoNoteOn);
    // Remembered so that a later move or the mouse leaving can end this very note.
    heldNote = note;
    mouseDown = true;
}

void LViewPianoKeyboardView::EvMouseMove(int x, int y)
{
    const int note = MapPixelToNote(x, y);
    // Between or beside the keys nothing changes, so a held note goes on sounding.
    if (note < 0)
        return;
    // Dragging across the keys plays them one after the other.
    if (mouseDown && heldNote != -1 && heldNote != note) {
        // The old note ends before the new one starts, so a drag never holds two.
        CommandSendToParentWithData(heldNote | kLViewPianoNoteOff);
        CommandSendToParentWithData(note | kLViewPianoNoteOn);
        heldNote = note;
    }
    // The key under the pointer is left out here and set just below; otherwise it could change
    // state twice and be repainted for nothing.
    ClearPressed(note);
    SetKeyState(note, mouseDown ? kLPianoKeyStatePressed : kLPianoKeyStateHighlighted);
}

void LViewPianoKeyboardView::EvMouseLButtonUp(int x, int y)
{
    // Ignores a release whose press did not begin on a key.
    if (!mouseDown)
        return;
    const int note = MapPixelToNote(x, y);
    if (note < 0)
        return;
    ClearPressed(-1);
    // The pointer is still over the key, so it stays highlighted even when it lies outside the
    // reach of the computer keys.
    SetKeyState(note, kLPianoKeyStateHighlighted);
    CommandSendToParentWithData(note | kLViewPianoNoteOff);
    heldNote = -1;
    mouseDown = false;
}

// Ends a held note when the pointer leaves, so it does not depend on a release that may happen
// elsewhere.
void LViewPianoKeyboardView::EvMouseOut()
{
    if (mouseDown && heldNote != -1)
        CommandSendToParentWithData(heldNote | kLViewPianoNoteOff);
    heldNote = -1;
    mouseDown = false;
    ClearPressed(-1);
}

// Messages and events

void LViewPianoKeyboardView::SetOctaveWidth(int width)
{
    // The limits are applied before the comparison, so asking for more at the widest setting
    // changes nothing and repaints nothing.
    if (width > octaveWidthMax)
        width = octaveWidthMax;
    if (width < octaveWidthMin)
        width = octaveWidthMin;
    if (width == octaveWidth)
        return;
    octaveWidth = width;
    InvalidateView();
}

int LViewPianoKeyboardView::MessageHandler(LViewMessage message)
{
    // Writes the answer through the pointer in the message, which must point to an int. A null
    // pointer is accepted and still answered with 1.
    auto answerInt = [&](int value) {
        if (message.data)
            *reinterpret_cast<int*>(message.data) = value;
        return 1;
    };
    const int first = GetFirstKeyIndex(), end = GetEndKeyIndex();
    switch (message.id) {
    case kLViewPianoMsgOctaveUp: {
        // The highest useful position is one octave lower when the last octave stops before G. A
        // range ending at key 4 of octave 5 therefore stops at position 4.
        const int64_t top = highKey < 7 ? int64_t(highOctave) - 1 : highOctave;
        const int64_t next = int64_t(octavePosition) + 1 < top ? int64_t(octavePosition) + 1 : top;
        // A position below the range jumps to its first octave instead of moving up by one.
        CmOctavePositionSet(octavePosition < lowOctave ? lowOctave : LViewPianoClamp(next, INT32_MIN, INT32_MAX));
        return 1;
    }
    case kLViewPianoMsgOctaveDown: {
        const int64_t below = int64_t(octavePosition) - 1;
        const int64_t next = below < highOctave ? below : highOctave;
        // Keeps the step inside the range from both sides. With octaves 2 to 6, position 9 goes to
        // 6, and position 3 goes to 2 and stays there.
        CmOctavePositionSet(below <= lowOctave ? lowOctave : int(next));
        return 1;
    }
    case kLViewPianoMsgWider:
        SetOctaveWidth(octaveWidth + octaveWidthStep);
        return 1;
    case kLViewPianoMsgNarrower:
        SetOctaveWidth(octaveWidth - octaveWidthStep);
        return 1;
    case kLViewPianoMsgDefaultWidth:
        SetOctaveWidth(MapCharacterUnitsToPixelsY(21.3f));
        return 1;
    case kLViewPianoMsgGetOctaveWidth:
        return answerInt(octaveWidth);
    case kLViewPianoMsgGetOctavePosition:
        return answerInt(octavePosition);
    case kLViewPianoMsgGetComputerKeysWidth:
        return answerInt(GetComputerKeysWidth());
    case kLViewPianoMsgGetLowKey:
        return answerInt(lowKey);
    case kLViewPianoMsgGetLowOctave:
        return answerInt(lowOctave);
    case kLViewPianoMsgSetOctavePosition:
        // The cast brings back the sign, so that position -1 survives the unsigned message field.
        CmOctavePositionSet(int(int32_t(message.data)));
        return 1;
    case kLViewPianoMsgComputerKeyDown:
    case kLViewPianoMsgComputerKeyUp: {
        // The data is an offset in semitones from the octave position: position 4 and offset 3
        // give 60 + 3 = 63. A note outside the shown range is dropped but still counts as handled.
        const int64_t note = 12 * (int64_t(octavePosition) + 1) + int32_t(message.data);
        if (note < first || note >= end)
            return 1;
        if (message.id == kLViewPianoMsgComputerKeyDown) {
            SendNoteDown(int(note));
        } else {
            ClearPressed(-1);
            CommandSendToParentWithData(long(note) | kLViewPianoNoteOff);
        }
        return 1;
    }
    case kLViewPianoMsgSetKeyRange: {
        // A missing range or one of the wrong size is refused with 0 before a field is touched.
        // The data is copied, so the sender may free it afterwards.
        if (!message.data || message.size != sizeof(LViewPianoKeyboardKeyRange))
            return 0;
        LViewPianoKeyboardKeyRange range;
        std::memcpy(&range, reinterpret_cast<const void*>(message.data), sizeof range);
        lowKey = range.low.key;
        lowOctave = range.low.octave;
        highKey = range.high.key;
        highOctave = range.high.octave;
        // Comes after the range fields, because the strip to repaint is worked out from the new
        // first octave and key.
        CmOctavePositionSet(range.firstOctavePosition);
        return 1;
    }
    case kLViewPianoMsgShowKeyTexts: {
        const bool show = message.BoolGet();
        if (show != showKeyTexts) {
            showKeyTexts = show;
            InvalidateView();
        }
        return 1;
    }
    case kLViewPianoMsgShortKeys:
        // Changes only the flag, so the new key height shows at the next repaint.
        shortKeys = message.BoolGet();
        return 1;
    case kLViewPianoMsgGetPianoWidth:
        // This answer is a float, unlike the int answers above, so the sender's variable must
        // match.
        if (message.data)
            *reinterpret_cast<float*>(message.data) = GetPianoWidth();
        return 1;
    default:
        return View::MessageHandler(message);
    }
}

int LViewPianoKeyboardView::EventHandler(LViewEvent event)
{
    int x = 0, y = 0;
    switch (event.id) {
    case kLViewEventLButtonDown:
        event.GetPoint(x, y);
        EvMouseLButtonDown(x, y);
        return 1;
    case kLViewEventLButtonUp:
        event.GetPoint(x, y);
        EvMouseLButtonUp(x, y);
        return 1;
    case kLViewEventRButtonUp:
        // Sent without a note number, so the menu does not depend on the key under the pointer.
        CommandSendToParentWithData(kLViewPianoContextMenu);
        return 1;
    case kLViewEventMouseMove:
        event.GetPoint(x, y);
        EvMouseMove(x, y);
        return 1;
    case kLViewEventMouseOut:
        EvMouseOut();
        return 1;
    default:
        // Other events are reported as not handled and are not passed to the base class.
        return 0;
    }
}
