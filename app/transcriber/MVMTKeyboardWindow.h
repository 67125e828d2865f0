#pragma once

// The transcriber's five-octave keyboard beside the piano roll: 35 white
// and 25 black keys from the C of 65.41 Hz. It sounds the key held with
// the left button through a player of its own, tells its window which note
// lies under the pointer and, when asked to, which key to highlight in the
// roll. Its two static mappings define the key layout the roll shares.

#include <cstdint>

#include "app/transcriber/MVMTNote.h"
#include "library/graphics/LGuiBrush.h"
#include "library/sound/LSoundPlayer.h"
#include "library/sound/LSoundSource.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/controls/LPaintControl.h"

// Window messages of the keyboard (and of the roll for 206).
constexpr int kMVMTMessageNoteInfo = 206;
constexpr int kMVMTMessageHighlight = 212;
constexpr int kMVMTMessageHighlightOff = 213;
// The layout's white keys and the semitone of each white key of an
// octave, from C.
inline constexpr int kMVMTWhiteKeys = 35;
inline constexpr int kMVMTWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// The keyboard's one menu item.
constexpr int kMVMTCommandToggleNoteNames = 4011;

class MVMTKeyboardWindow : public LPaintControlPrePaint {
public:
    MVMTKeyboardWindow();
    ~MVMTKeyboardWindow() override;

    void Init(LWindow& parent, int id) override;
    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void PaintControlCommand(int id, int extra) override;
    void Prepaint(LPaintContext& context) override;

    // -17 to 17; anything else is ignored.
    void SetTuneOffset(int tuning);
    // Selects the output device from "SoundOutDevice".
    void UpdateSoundPlayer();

    int MapMousePositionToSemitone(int x, int y) const;
    // The centre of key s along an axis of the length, shifted by offset.
    static int MapSemitoneToPixel(int semitone, int length, int offset);
    // A fractional semitone's place inside the band of the nearest one.
    static int MapSemitoneToPixel(float semitone, int length, int offset);

    void CmPressKey(int x, int y);
    void UpdateKey(int semitone);
    // a and c along the key axis, b and d across it.
    void UpdateKeyboard(int a, int b, int c, int d);
    void DrawKey(LPaintContext& context, int x, int y, int w, int h, bool black, bool pressed,
                 MusicTranscriberNote note, signed char octave);
    void SetNoteInfo(int x, int y);

    // What the window and the tests read.
    int GetSoundingKey() const { return m_soundingKey; }
    int GetPreviousKey() const { return m_previousKey; }
    float GetBaseFrequency() const { return m_baseFrequency; }
    int GetTuneOffset() const { return m_tuneOffset; }
    int GetTuning() const { return m_tuning; }
    // The tone last started, its frequency and its boost in whole dB.
    const LSoundSource& GetSource() const { return m_source; }
    float GetToneFrequency() const { return m_toneFrequency; }
    int GetToneGain() const { return m_toneGain; }
    LSoundPlayer& GetPlayer() { return m_player; }
    // The device index last given to the player.
    int GetDeviceIndex() const { return m_deviceIndex; }

    // Written by the window. 0: keys side by side along x, running down
    // from the top; 1: stacked upward from the bottom, running rightward.
    int32_t orientation = 1;
    // Pointer moves ask the window to highlight the key in the roll.
    bool highlightInRoll = false;
    bool showNoteNames = false;

protected:
    // Character units of the window; tests put in their own.
    virtual int CharacterUnitsX(float units) const { return MapCharacterUnitsToPixelsX(units); }
    virtual int CharacterUnitsY(float units) const { return MapCharacterUnitsToPixelsY(units); }

private:
    // Along the key axis (A) and across it (K).
    int AxisLength() const;
    int KeyLength() const;

    float m_baseFrequency = 65.41f;
    int32_t m_tuneOffset = 0;
    int32_t m_tuning = 0;
    LGuiPen m_outlinePen;
    LGuiSolidBrush m_blackKeyBrush;
    LGuiSolidBrush m_whiteKeyBrush;
    LGuiSolidBrush m_pressedKeyBrush;
    LGuiSolidBrush m_backgroundBrush;
    LGuiColor m_labelColours[2];
    // Factors 1.25, 1, 1 and 0.75 of the control's font.
    LGuiFont m_fonts[4];
    int32_t m_soundingKey = -1;
    int32_t m_previousKey = -1;
    LSoundSource m_source;
    LSoundPlayer m_player;
    float m_toneFrequency = 0.0f;
    int m_toneGain = 0;
    int m_deviceIndex = 0;
};
