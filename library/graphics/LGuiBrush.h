#pragma once

#include <cstdint>

class PGC;
class PView;
class PPrintInfo;

// Three 16-bit channels, the 8-bit value in the high byte.
struct LGuiColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

struct LGuiColorAlpha {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint8_t alpha = 0;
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
};

// The base of the print functions through which views are printed.
class LPrintFunction {
public:
    virtual ~LPrintFunction() = default;
    // Overridden only where printing may be refused.
    virtual bool CanPrint(PView* view, PPrintInfo* printSettings);
};
