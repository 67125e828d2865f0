#pragma once

#include <cstdint>

class PGC;
class PView;
class LMacWindow;
class PPrintInfo;
class LPrintSurface;
struct LPrintSettings;

// Three 16-bit channels, the 8-bit value in the high byte.
struct LGuiColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

// A colour from its 8-bit channels.
constexpr LGuiColor LGuiColor8(int red, int green, int blue)
{
    return LGuiColor{uint16_t(red << 8), uint16_t(green << 8), uint16_t(blue << 8)};
}

// A grey from its 8-bit level.
constexpr LGuiColor LGuiGrey8(int level)
{
    return LGuiColor8(level, level, level);
}

// Whether two colours have the same three channels.
inline bool LGuiColorSame(const LGuiColor& a, const LGuiColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// A colour as the library passes it around; packs to 0x00BBGGRR.
struct LGuiColorRef : LGuiColor {
    LGuiColorRef() = default;
    LGuiColorRef(const LGuiColor& colour) : LGuiColor(colour) {}
    LGuiColorRef(uint16_t r, uint16_t g, uint16_t b) : LGuiColor{r, g, b} {}

    uint32_t GetBlueGreenRed() const
    {
        return static_cast<uint32_t>(red >> 8) | (static_cast<uint32_t>(green >> 8) << 8) |
               (static_cast<uint32_t>(blue >> 8) << 16);
    }
    void SetBlueGreenRed(uint32_t v)
    {
        red = static_cast<uint16_t>((v & 0xFF) << 8);
        green = static_cast<uint16_t>(v & 0xFF00);
        blue = static_cast<uint16_t>((v >> 8) & 0xFF00);
    }

    // Lets the user choose the colour in the colour panel over the window
    // (mac/controls/LColorPicker.cpp); closing the panel chooses. Always true.
    bool OpenColorPickerDialog(LMacWindow& window, int, int);
    bool OpenColorPickerDialog(LMacWindow& window);
    bool OpenColorPickerDialog(PView* view);
};

struct LGuiColorAlpha {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint8_t alpha = 0;
};

// The colour with alpha 255.
constexpr LGuiColorAlpha LGuiColorOpaque(const LGuiColor& colour)
{
    return LGuiColorAlpha{colour.red, colour.green, colour.blue, 255};
}

// An opaque colour from its 8-bit channels.
constexpr LGuiColorAlpha LGuiColorOpaque8(int red, int green, int blue)
{
    return LGuiColorOpaque(LGuiColor8(red, green, blue));
}

// An opaque grey from its 8-bit level.
constexpr LGuiColorAlpha LGuiGreyOpaque8(int level)
{
    return LGuiColorOpaque(LGuiGrey8(level));
}

// Brush kinds, as the drawing operations dispatch on them.
enum : int32_t {
    LGuiBrushKindSolid = 0,
    LGuiBrushKindGradientLinear = 1,
    LGuiBrushKindGradientRadial = 2,
    LGuiBrushKindTexture = 3,
};

// The base of fill and stroke paints.
class LGuiBrush {
public:
    LGuiBrush() = default;
    LGuiBrush(int32_t kind, const LGuiColorAlpha& colour) : m_kind(kind), m_colour(colour) {}
    virtual ~LGuiBrush() = default;

    // Sets the context's fill colour to the brush colour.
    virtual void Apply(PGC* context) const;
    virtual void Restore(PGC* context) const;

    int32_t GetKind() const { return m_kind; }
    const LGuiColorAlpha& GetColour() const { return m_colour; }
    void SetColour(const LGuiColorAlpha& colour) { m_colour = colour; }

protected:
    int32_t m_kind = 0;
    LGuiColorAlpha m_colour;
};

class LGuiSolidBrush : public LGuiBrush {
public:
    LGuiSolidBrush() = default;
    explicit LGuiSolidBrush(const LGuiColorAlpha& colour) : LGuiBrush(0, colour) {}
    // The colour with alpha 255.
    explicit LGuiSolidBrush(const LGuiColor& colour)
        : LGuiBrush(0, LGuiColorOpaque(colour))
    {
    }
};

// The base of the print functions through which views are printed.
class LPrintFunction {
public:
    virtual ~LPrintFunction() = default;
    // Draws the job's pages, each between the surface's StartPage and
    // EndPage; false when not one page was printed. The base prints none.
    virtual bool Print(LPrintSurface& surface);
    // Overridden only where printing may be refused.
    virtual bool CanPrint(PView* view, PPrintInfo* printSettings);
    // The same, once the user's choices are in the settings.
    virtual bool CanPrint(PView* view, LPrintSettings& settings);
};
