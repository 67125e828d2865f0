/*
 * Draws a piano keyboard, lying or upright, and plays a tone for the key held under the mouse. The
 * geometry runs along one axis: the length is shared out among the white keys one by one, shifted
 * by the tuning offset, and painting and mouse mapping must divide it alike for a click to hit the
 * key that is seen. CmPressKey turns a position into a semitone, a frequency and an amplified
 * source for the player, and the button's release stops it. The note under the pointer goes to the
 * parent as a message.
 */
#include "app/transcriber/MVMTKeyboardWindow.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LSoundPlayDeviceList.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"

namespace {

bool IsBlackSemitone(int semitone)
{
    int r = semitone % 12;
    if (r < 0)
        r += 12;
    return r == 1 || r == 3 || r == 6 || r == 8 || r == 10;
}

// The next white key's width: what is left shared among the keys left.
int NextWhiteWidthFloat(int remaining, int keysLeft)
{
    if (keysLeft <= 0)
        return 0;
    // Dividing afresh for each key spreads the rounding: 100 pixels over 3 keys give 33, 33 and
    // 34, so the widths add up to the whole length.
    return int(float(remaining) / float(keysLeft));
}

int NextWhiteWidth(int remaining, int keysLeft)
{
    if (keysLeft <= 0)
        return 0;
    return remaining / keysLeft;
}

} // namespace

MVMTKeyboardWindow::MVMTKeyboardWindow()
{
    m_outlinePen.colour = LGuiColor8(0, 0, 0);
    m_outlinePen.width = 3;
    m_blackKeyBrush = LGuiSolidBrush(LGuiColor8(0, 0, 0));
    m_whiteKeyBrush = LGuiSolidBrush(LGuiColor8(255, 255, 255));
    m_pressedKeyBrush = LGuiSolidBrush(LGuiColor8(45, 179, 251));
    m_backgroundBrush = LGuiSolidBrush(LGuiColor8(255, 255, 255));
    m_labelColours[0] = LGuiColor8(0, 0, 0);
    m_labelColours[1] = LGuiColor8(255, 255, 255);
    char value[64] = {};
    LUserSettingGetString("Settings", "bShowNotes", "", value);
    showNoteNames = value[0] != 0 && value[0] != '0';
    UpdateSoundPlayer();
}

// The player (declared after the source) stops and waits for its threads
// before the source goes.
MVMTKeyboardWindow::~MVMTKeyboardWindow() = default;

void MVMTKeyboardWindow::Init(LWindow& parent, int id)
{
    LPaintControl::Init(parent, id);
    static const float kFactors[4] = {1.25f, 1.0f, 1.0f, 0.75f};
    // DrawKey picks by index: 0 and 1 for a wide and a narrow lying keyboard, 2 and 3 for a tall
    // and a short upright one.
    for (int i = 0; i < 4; ++i)
        m_fonts[i].CreateFromControl(GetView(), kFactors[i], nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                     kFontStyleFromSource, kFontStyleFromSource);
}

int MVMTKeyboardWindow::AxisLength() const
{
    return orientation == 0 ? GetWidth() : GetHeight();
}

int MVMTKeyboardWindow::KeyLength() const
{
    return orientation == 0 ? GetHeight() : GetWidth();
}

void MVMTKeyboardWindow::UpdateSoundPlayer()
{
    char name[260] = {};
    LUserSettingGetString("Settings", "SoundOutDevice", "", name);
    int index = 0;
    if (strcmp(name, "[Default Sound Out]") == 0)
        index = LSoundPlayDevice::GetListDeviceIndex("Default Playback Device");
    else if (name[0])
        index = LSoundPlayDevice::GetListDeviceIndex(name);
    m_deviceIndex = index;
    LSoundPlayDevice device;
    device.index = index;
    m_player.SetDevice(device);
}

void MVMTKeyboardWindow::SetTuneOffset(int tuning)
{
    if (tuning < -17 || tuning > 17)
        return;
    // Each tuning step is a tenth of a hertz on semitone 0, so 10 gives 66.41 Hz. The frequency is
    // stored before the early return below because a small step may change it without moving the
    // keys by a pixel.
    m_baseFrequency = float(tuning) * 0.1f + 65.41f;
    m_tuning = tuning;
    // The keys shift by eighteenths of a white key: at 700 pixels a key is 20 wide, and a tuning
    // of 9 shifts them by 10.
    const int offset = int((tuning / 18.0) * (AxisLength() / 35.0));
    if (offset == m_tuneOffset)
        return;
    m_tuneOffset = offset;
    Update();
}

int MVMTKeyboardWindow::MapMousePositionToSemitone(int x, int y) const
{
    const int length = AxisLength();
    const int across = KeyLength();
    int p, c;
    if (orientation == 0) {
        p = x;
        c = y;
    } else {
        // An upright keyboard has its low notes at the bottom, so the axis runs against y.
        p = GetHeight() - y;
        c = x;
    }
    const int r = p - m_tuneOffset;
    int k = 0, w = 0, sum = 0;
    if (r > 0 && length > 0) {
        // After the loop k is the number of the white key, counted from 1, w its width and sum its
        // far edge. A position before the first key leaves all three at 0, and one beyond the last
        // stays on the last key.
        int remaining = length;
        for (int n = kMVMTWhiteKeys; n > 0 && remaining > 0; --n) {
            w = NextWhiteWidthFloat(remaining, n);
            sum += w;
            remaining -= w;
            ++k;
            if (r <= sum)
                break;
        }
    }
    bool upper = false, lower = false;
    // Black keys fill the first two thirds across and cover a quarter of a white key on the sides
    // where they stand. For a key from 0 to 20, positions above 15 are upper and those below 5 are
    // lower; beyond the two thirds neither is set.
    if (c < 2.0 * across / 3.0) {
        const int q = int(0.25 * w);
        if (r > sum - q)
            upper = true;
        else if (r < sum - q - int(0.5 * w))
            lower = true;
    }
    // k % 7 is 0 for the seventh white key, where base has already moved on an octave: k = 7 gives
    // 12 - 1 = 11. Before the first key this yields -1 or -2. The third and seventh keys have no
    // black key after them, the first and fourth none before.
    const int base = 12 * (k / 7);
    switch (k % 7) {
    case 1: return base + (upper ? 1 : 0);
    case 2: return base + (upper ? 3 : lower ? 1 : 2);
    case 3: return base + (lower ? 3 : 4);
    case 4: return base + (upper ? 6 : 5);
    case 5: return base + (upper ? 8 : lower ? 6 : 7);
    case 6: return base + (upper ? 10 : lower ? 8 : 9);
    default: return base + (lower ? -2 : -1);
    }
}

// Returns the centre of a key. Whole octaves are skipped as seven white keys each, then t walks
// half a key per semitone: with 20-pixel keys, semitones 0, 1 and 2 lie at 10, 20 and 30. A
// semitone from -11 to -1 gives the start of the keyboard.
int MVMTKeyboardWindow::MapSemitoneToPixel(int semitone, int length, int offset)
{
    const int octave = semitone / 12;
    const int r = semitone - 12 * octave;
    int remaining = length, keysLeft = kMVMTWhiteKeys, sum = 0;
    for (int i = 0; i < 7 * octave && keysLeft > 0; ++i) {
        const int w = NextWhiteWidthFloat(remaining, keysLeft);
        sum += w;
        remaining -= w;
        --keysLeft;
    }
    if (r < 0)
        return offset + sum;
    int f = 0, t = 0;
    for (int i = 0; i <= r; ++i) {
        switch (i) {
        case 0: case 2: case 4: case 7: case 9:
            f = NextWhiteWidthFloat(remaining, keysLeft);
            t += f - int(f * 0.5);
            break;
        // No black key lies between semitones 4 and 5, so the step is a whole white key (50 to
        // 70). The width of the key just left, which a black step would have taken off, is taken
        // off here.
        case 5:
            remaining -= f;
            --keysLeft;
            f = NextWhiteWidthFloat(remaining, keysLeft);
            t += f;
            break;
        default:
            t += int(f * 0.5);
            remaining -= f;
            --keysLeft;
            break;
        }
    }
    return offset + sum + t;
}

// Places a fractional semitone inside the strip its key shows level with the black keys. With
// 20-pixel keys semitone 0 covers 0 to 15, 1 covers 15 to 25 and 2 covers 25 to 35; 0.5 lands on
// the border at 15.
int MVMTKeyboardWindow::MapSemitoneToPixel(float semitone, int length, int offset)
{
    // A frequency read while its record is being written may be anything.
    if (!(semitone > -1.0e6f && semitone < 1.0e6f))
        return offset;
    // NaN fails the comparisons above too, so the cast to int gets only values it can hold.
    const float shifted = semitone + 0.5f;
    const int c = int(shifted);
    const float frac = shifted - float(c);
    int remaining = length, keysLeft = kMVMTWhiteKeys, sum = 0;
    if (c >= 12)
        for (int i = 0; i < 7 * (c / 12) && keysLeft > 0; ++i) {
            const int w = NextWhiteWidth(remaining, keysLeft);
            sum += w;
            remaining -= w;
            --keysLeft;
        }
    int e = 0;
    const int within = c % 12;
    if (within >= 0) {
        int f = 0;
        for (int i = 0; i <= within; ++i) {
            switch (i) {
            case 0: case 4: case 5: case 11:
            case 2: case 7: case 9:
                f = NextWhiteWidth(remaining, keysLeft);
                remaining -= f;
                if (keysLeft > 0)
                    --keysLeft;
                e = (i == 2 || i == 7 || i == 9) ? f / 2 : f - f / 4;
                break;
            default:
                e = f / 2;
                break;
            }
            sum += e;
        }
    }
    return offset + sum - e / 2 + int(float(e) * (frac - 0.5f));
}

void MVMTKeyboardWindow::UpdateKeyboard(int a, int b, int c, int d)
{
    if (orientation == 0)
        Update(a, b, c, d);
    else
        Update(b, GetHeight() - a - c, d, c);
}

void MVMTKeyboardWindow::UpdateKey(int semitone)
{
    const int length = AxisLength();
    const int across = KeyLength();
    const int half = int(length / 35.0 * 0.5);
    // -1, set when no key sounds, maps to the start of the keyboard, so passing it costs only a
    // repaint there.
    const int keyLength = semitone >= 0 && IsBlackSemitone(semitone) ? across - across / 3 : across;
    UpdateKeyboard(MapSemitoneToPixel(semitone, length, m_tuneOffset) - half, 0, 2 * half, keyLength);
}

void MVMTKeyboardWindow::CmPressKey(int x, int y)
{
    m_previousKey = m_soundingKey;
    const int s = MapMousePositionToSemitone(x, y);
    if (s == m_soundingKey)
        return;
    m_soundingKey = s;
    const float f = std::pow(1.05946f, float(s)) * m_baseFrequency;
    UpdateKey(s);
    UpdateKey(m_previousKey);

    // Low and high tones sound weaker: a few whole decibels make up for it.
    double boost = 0.0;
    // The boost falls from 12 dB at 65 Hz to 0 at 130 Hz, and rises by 6 dB from 500 to 1,976 Hz;
    // 1,238 Hz gets 3. The cast to int drops any fraction, and the limits keep the value within
    // the signed char the table takes.
    if (f < 130.0f)
        boost = (double(f) - 65.0) / -65.0 * 12.0 + 12.0;
    else if (f > 500.0f)
        boost = (double(f) - 500.0) / 1476.0 * 6.0;
    int g = int(boost);
    if (g > 127)
        g = 127;
    if (g < 0)
        g = 0;
    m_toneFrequency = f;
    m_toneGain = g;

    LTone tone;
    tone.rate = 44100;
    tone.frequency = f;
    tone.type = 0;
    tone.level = LdB<signed char>(0);
    tone.length = LSoundTime(216000000);
    LSoundSource generator = tone.OpenSource();
    LSPGain gain(LdBTablesClass::Get().Amplitude(static_cast<signed char>(g)));
    // The source is kept in a member because the player goes on reading it after this method
    // returns.
    m_source = gain.OpenSource(generator);
    m_player.Start(m_source, 0);
}

void MVMTKeyboardWindow::SetNoteInfo(int x, int y)
{
    SendParentInterWinMessage(kMVMTMessageNoteInfo, GetNoteFromSemitone(MapMousePositionToSemitone(x, y)), 0);
}

void MVMTKeyboardWindow::EvLButtonDown(int x, int y)
{
    CmPressKey(x, y);
    // Capture lets the release arrive here even outside the window, so the tone is stopped.
    SetCapture();
}

void MVMTKeyboardWindow::EvMouseMove(int x, int y)
{
    SetNoteInfo(x, y);
    if (IsMouseButtonPressed(1)) {
        const int w = GetWidth();
        if (x > w)
            x = w;
        if (x < 1)
            x = 1;
        CmPressKey(x, y);
    }
    if (highlightInRoll)
        SendParentInterWinMessage(kMVMTMessageHighlight, MapMousePositionToSemitone(x, y), 0);
}

void MVMTKeyboardWindow::EvLButtonUp(int, int)
{
    // The key is marked for repainting before its number is lost.
    UpdateKey(m_soundingKey);
    m_soundingKey = -1;
    m_player.StopPlaying();
    ReleaseCapture();
}

void MVMTKeyboardWindow::EvMouseOut()
{
    SendParentInterWinMessage(kMVMTMessageNoteInfo, MusicTranscriberNoteNone, 0);
    SendParentInterWinMessage(kMVMTMessageHighlightOff, 0, 0);
}

void MVMTKeyboardWindow::EvRButtonDown(int, int)
{
    LPopupMenu menu;
    if (!menu.GetMenu())
        return;
    menu.GetMenu()->AddItem(showNoteNames ? "Hide Note Name" : "Show Note Name", kMVMTCommandToggleNoteNames);
    DisplayPopupMenu(menu);
}

void MVMTKeyboardWindow::PaintControlCommand(int id, int)
{
    if (id != kMVMTCommandToggleNoteNames)
        return;
    showNoteNames = !showNoteNames;
    LUserSettingSetString("Settings", "bShowNotes", showNoteNames ? "1" : "0");
    Update();
}

void MVMTKeyboardWindow::Prepaint(LPaintContext& context)
{
    FillRect(context, m_backgroundBrush, float(context.paintX), float(context.paintY), float(context.paintWidth),
             float(context.paintHeight));
    const int length = AxisLength();
    const int across = KeyLength();
    auto noteOf = [&](int semitone) {
        return showNoteNames ? GetNoteFromSemitone(semitone) : MusicTranscriberNoteNone;
    };
    int a = m_tuneOffset;
    for (int i = 0; i < kMVMTWhiteKeys; ++i) {
        const int w = int(unsigned(length - a + m_tuneOffset) / unsigned(kMVMTWhiteKeys - i));
        const int s = 12 * (i / 7) + kMVMTWhiteSemitones[i % 7];
        DrawKey(context, a, 0, w, across, false, s == m_soundingKey, noteOf(s), -2);
        a += w;
    }
    a = m_tuneOffset;
    const int blackWidth = int(unsigned(length) / 70u);
    const int blackLength = int(unsigned(2 * across) / 3u);
    // Black keys overlap two white ones, so they come in a second pass, on top.
    for (int i = 0; i < kMVMTWhiteKeys; ++i) {
        const int w = int(unsigned(length - a + m_tuneOffset) / unsigned(kMVMTWhiteKeys - i));
        const int g = i % 7;
        if (g != 2 && g != 6) {
            const int s = 12 * (i / 7) + kMVMTWhiteSemitones[g] + 1;
            // For a 20-pixel white key the black one starts at 15 and is 10 wide, the strip the
            // mouse mapping gives it.
            DrawKey(context, a + w - int(0.25 * w), 0, blackWidth, blackLength, true, s == m_soundingKey, noteOf(s),
                    -2);
        }
        a += w;
    }
}

void MVMTKeyboardWindow::DrawKey(LPaintContext& context, int x, int y, int w, int h, bool black, bool pressed,
                                 MusicTranscriberNote note, signed char)
{
    int rx, ry, rw, rh;
    if (orientation == 0) {
        rx = x, ry = y, rw = w, rh = h;
    } else {
        rx = y, ry = GetHeight() - x - w, rw = h, rh = w;
    }
    const LGuiSolidBrush& brush = pressed ? m_pressedKeyBrush : black ? m_blackKeyBrush : m_whiteKeyBrush;
    FillRect(context, brush, float(rx), float(ry), float(rw), float(rh));
    const float left = float(rw < 0 ? rx + rw : rx) + 0.5f;
    const float top = float(rh < 0 ? ry + rh : ry) + 0.5f;
    const LBoundingBox2T<float> box{left, top, left + float(std::abs(rw) - 1), top + float(std::abs(rh) - 1)};
    DrawRectangle(context, box, LGuiSolidBrush(m_outlinePen.colour), float(m_outlinePen.width), nullptr);

    if (note == MusicTranscriberNoteNone)
        return;
    context.textColour = LGuiColorOpaque(m_labelColours[black ? 1 : 0]);
    const unsigned keyLength = unsigned(KeyLength());
    // With a key length of 120, a black key's label starts at 30, which centres the 20-pixel
    // upright box on its 80, and a white key's at 90, clear of the black keys.
    const int o = black ? int((keyLength - keyLength / 3) / 2) - 10 : int(keyLength - keyLength / 4);
    const char* text = GetNoteNameFromEnum(note);
    if (orientation == 1) {
        context.font = GetHeight() < CharacterUnitsY(54) ? m_fonts[3] : m_fonts[2];
        DrawTextVertHorzCenter(context, text, o, ry, 20, rh);
    } else {
        context.font = GetWidth() < CharacterUnitsX(180) ? m_fonts[1] : m_fonts[0];
        DrawText(context, text, rx, o, w, h, kAlignmentXCenter, kAlignmentYTop, kTextWrappingWrap,
                 kTextTrimmingNone);
    }
}
