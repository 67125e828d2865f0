#pragma once

#include <cstdint>

#include "library/views/LView.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/drawing/LPaintTypes.h"

// A key within the octave, C to B.
enum LPianoKeyboardKey : int32_t {
    kLPianoKeyC = 0,
    kLPianoKeyCSharp = 1,
    kLPianoKeyD = 2,
    kLPianoKeyDSharp = 3,
    kLPianoKeyE = 4,
    kLPianoKeyF = 5,
    kLPianoKeyFSharp = 6,
    kLPianoKeyG = 7,
    kLPianoKeyGSharp = 8,
    kLPianoKeyA = 9,
    kLPianoKeyASharp = 10,
    kLPianoKeyB = 11,
};

// Highlighted: played by the computer keyboard at the current octave
// position, or under the mouse pointer.
enum LPianoKeyState : int32_t {
    kLPianoKeyStateNormal = 0,
    kLPianoKeyStatePressed = 1,
    kLPianoKeyStateHighlighted = 2,
};

// Note number = key + 12 x (octave + 1); middle C (60) is C in octave 4.
struct LViewPianoKeyboardNote {
    LPianoKeyboardKey key = kLPianoKeyC;
    int32_t octave = 0;

    LViewPianoKeyboardNote() = default;
    LViewPianoKeyboardNote(LPianoKeyboardKey noteKey, int32_t noteOctave) : key(noteKey), octave(noteOctave) {}
};

// What a keyboard shows, and the octave its computer keys start on. Sent
// as these 20 bytes.
struct LViewPianoKeyboardKeyRange {
    LViewPianoKeyboardNote low;
    LViewPianoKeyboardNote high;
    int32_t firstOctavePosition = 0;
};

enum : uint32_t {
    kLViewPianoMsgOctaveUp = 0x06000001,
    kLViewPianoMsgOctaveDown = 0x06000002,
    kLViewPianoMsgWider = 0x06000004,
    kLViewPianoMsgNarrower = 0x06000005,
    kLViewPianoMsgDefaultWidth = 0x06000006,
    kLViewPianoMsgGetOctaveWidth = 0x0c000001,
    kLViewPianoMsgGetOctavePosition = 0x0c000002,
    kLViewPianoMsgGetComputerKeysWidth = 0x0c000003,
    kLViewPianoMsgGetLowKey = 0x0c000004,
    kLViewPianoMsgGetLowOctave = 0x0c000005,
    kLViewPianoMsgSetOctavePosition = 0x0e000001,
    kLViewPianoMsgComputerKeyDown = 0x0e000002,
    kLViewPianoMsgComputerKeyUp = 0x0e000003,
    kLViewPianoMsgSetKeyRange = 0x12000001,
    kLViewPianoMsgShowKeyTexts = 0x1a000001,
    kLViewPianoMsgShortKeys = 0x1a000002,
    kLViewPianoMsgGetPianoWidth = 0x1c000001,
};

// What the keyboard tells its parent, ORed with the note.
enum : long {
    kLViewPianoNoteOn = 0x100,
    kLViewPianoNoteOff = 0x200,
    kLViewPianoContextMenu = 0x400,
};

// A drawn piano keyboard: paints its keys in their states, plays notes
// with the mouse and shows the keys the computer keyboard plays. Its box
// begins at (0, 0) in its parent.
class LViewPianoKeyboardView : public LViewTemplate<LPaintControlPrePaint> {
public:
    using View = LViewTemplate<LPaintControlPrePaint>;

    static constexpr int kNoteCount = 128;

    LViewPianoKeyboardView(Container& parent, int id);
    ~LViewPianoKeyboardView() override;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    void ViewInit() override;

    void ClearPressed(int except);
    void CmOctavePositionSet(int position);
    float GetPianoWidth() const;
    int GetFirstKeyIndex() const;
    int GetEndKeyIndex() const;
    void SendNoteDown(int note);
    int GetKeyWidth(LPianoKeyboardKey key) const;
    int GetKeyHeight() const;
    int GetComputerKeysWidth() const;
    void EvMouseLButtonDown(int x, int y);
    void EvMouseLButtonUp(int x, int y);
    void EvMouseMove(int x, int y);
    void EvMouseOut();
    void DrawWhiteKey(LPaintContext& context, LPianoKeyboardKey key, int x, int octave, LPianoKeyState state);
    void DrawBlackKey(LPaintContext& context, LPianoKeyboardKey key, int x, int octave, LPianoKeyState state);
    // The label of computer-key window offset k into a buffer of at least
    // 3 bytes; empty for offsets without one.
    static void GetMappedKeyTextFromNoteOffset(int offset, char* text);
    int MapPixelToNote(int x, int y) const;
    void InvalidateNoteRegion(int note);

    static bool IsWhiteKey(int key);

    // One per note; the rectangles are those of the last paint, in view
    // pixels.
    LPianoKeyState keyStates[kNoteCount] = {};
    LRectangle keyRects[kNoteCount] = {};
    int octaveWidth = 0;
    int octaveWidthMax = 0;
    int octaveWidthMin = 0;
    int octaveWidthStep = 0;
    int heldNote = -1;
    bool mouseDown = false;
    bool showKeyTexts = true;
    int lowKey = 0;
    int lowOctave = -1;
    int highKey = 7;
    int highOctave = 9;
    int octavePosition = 3;
    bool shortKeys = false;
    LGuiPen whiteKeyRightPen;
    LGuiPen whiteKeyLeftPen;
    LGuiPen whiteKeyBottomPen;
    LGuiPen blackKeyInnerPen;

private:
    void SetKeyState(int note, LPianoKeyState state);
    void SetOctaveWidth(int width);
    // The text with its top-left corner at the point, in the default
    // family at the pixel size; the context's font is put back after.
    void DrawKeyText(LPaintContext& context, const char* text, int size, const LGuiColor& colour, int x, int y);
    static int MeasureKeyText(LPaintContext& context, const char* text, int size);
};
