#pragma once

#include "library/core/LVector.h"
#include "library/graphics/LGuiBrush.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LdB.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"

typedef LDBMultiChannel<LdB<signed char>> LDBLevels;
// The channels a level record holds.
constexpr int kLDBMaxChannels = sizeof(LDBLevels::levels) / sizeof(LDBLevels::levels[0]);

// A horizontal multi-channel level meter on a coloured dB scale.
class LDBDisplayBase : public LPaintControl {
public:
    LDBDisplayBase();

    void Init(LWindow& window, int id) override;
    void EvSize() override { m_recompute = true; }
    void EvDisplayScaleFactorChanged(double) override {}

    // The scale's table and colours for a bar of the width; nothing for a
    // width of 0 or less.
    void CalculateColours(int width, bool reversed);
    LGuiColor MapPixelToColour(int pixel, int width) const;
    // The x offset of a whole dB from the minimum (entry 0 at or below it).
    int DBToPixel(int dB) const;
    int GetTickStep() const { return m_tickStep; }
    const LGuiColor* GetPixelColours() const { return m_pixelColours.GetItems(); }

    void SetRange(int minimum, int maximum) { m_minimum = minimum, m_maximum = maximum, m_recompute = true; }
    void SetWarningLevel(int dB) { m_warning = dB, m_recompute = true; }
    void SetNumbers(bool numbers, bool below) { m_numbers = numbers, m_numbersBelow = below; }

protected:
    // Character units in pixels (the window's font); tests put in their own.
    virtual int CharacterUnitsToPixels(float units) const { return MapCharacterUnitsToPixelsX(units); }

    LWindow* m_window = nullptr;
    int m_id = 0;
    LDBLevels m_levels;
    int m_minimum = -48;
    int m_maximum = 0;
    int m_tickStep = 3;
    int m_warning = -6;
    bool m_numbers = false;
    bool m_numbersBelow = false;
    LVector<int> m_dbToPixel;
    LVector<LGuiColor> m_pixelColours;
    bool m_recompute = true;
};

class LDBDisplayHorizontal : public LDBDisplayBase {
public:
    LDBDisplayHorizontal();

    void SetLevel(const LDBLevels& levels);
    void EvMouseHover(int x, int y) override;
    void EvSize() override;
    void Paint(LPaintContext& context) override;
    void CreateLevelBitmap(int width, int height);
    void DrawNumbersAndMarkings(LPaintContext& context);
    void DrawLevelBar(LPaintContext& context);

    void SetMargins(int left, int right, int top, int bottom)
    {
        m_left = left, m_right = right, m_top = top, m_bottom = bottom, m_recompute = true;
    }
    void SetFramedBackground(bool framed, const LGuiColor& top, const LGuiColor& bottom)
    {
        m_framed = framed, m_gradientTop = top, m_gradientBottom = bottom;
    }
    // The tooltip's text after the last hover; empty when removed.
    const char* GetToolTipText() const { return m_tipText; }
    // Repaint requests since construction, and the last one (x, width).
    int GetUpdateCount() const { return m_updates; }
    int GetLastUpdateX() const { return m_lastUpdateX; }
    int GetLastUpdateWidth() const { return m_lastUpdateWidth; }

private:
    int BarWidth() const { return GetWidth() - m_left - m_right; }
    int BarHeight() const;
    int BarTop() const;
    void Repaint(int x, int width);

    int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    bool m_framed = false;
    LGuiColor m_gradientTop = LGuiColor8(255, 255, 255);
    LGuiColor m_gradientBottom = LGuiColor8(210, 210, 210);
    LGuiColor m_frameColour = LGuiColor8(150, 150, 150);
    int m_paintedChannels = -1;
    // The level image: one colour per column, bar height rows.
    LVector<uint32_t> m_levelImage;
    int m_imageWidth = 0, m_imageHeight = 0;
    char m_tipText[64];
    int m_updates = 0;
    int m_lastUpdateX = 0, m_lastUpdateWidth = 0;
};

// An LCD-style read-out.
class LLCDDisplay : public LPaintControlPrePaint {
public:
    void SetFrameVisibility(bool visible)
    {
        m_frameVisible = visible;
        Update();
    }
    void SetTextColor(LGuiColorRef colour)
    {
        m_textColour = colour;
        Update();
    }
    // The screen's gradient, top to bottom; equal colours make it flat.
    void SetScreenColors(LGuiColor top, LGuiColor bottom)
    {
        m_top = top;
        m_bottom = bottom;
        Update();
    }
    void DrawLCDScreen(LPaintContext& context);

protected:
    LGuiColor m_top = LGuiColor8(255, 255, 255);
    LGuiColor m_bottom = LGuiColor8(210, 210, 210);
    LGuiColor m_frame = LGuiColor8(150, 150, 150);
    bool m_frameVisible = true;
    LGuiColor m_textColour = LGuiColor8(0, 0, 0);
};

// A playing time and, optionally, a total time.
class LSndTimeDisplay : public LLCDDisplay {
public:
    LSndTimeDisplay();
    void SetTime(const char* time);
    void SetTotal(const char* total);
    // "h:mm:ss.mmm" of milliseconds.
    static void FormatTime(char* out, unsigned long size, long long ms);
    void Prepaint(LPaintContext& context) override;

private:
    char m_time[260];
    char m_total[260];
};
