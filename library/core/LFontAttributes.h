#pragma once

#include <cstdint>

// A font request: family, size in a unit, a second scale factor carried
// along, and style bits.
class LFontAttributes {
public:
    enum SizeUnit : int32_t {
        kUnitSystemRelative = 0, // a factor of the standard interface font
        kUnitPoints = 1,
        kUnitPixels = 2,
        kUnitMillimetres = 3,
        kUnitContext = 4, // units of the drawing context's coordinates
    };
    enum Style : int32_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

    LFontAttributes();
    LFontAttributes(const char* family, float size, int32_t sizeUnit, int32_t style = 0,
                    float secondFactor = 1.0f);
    LFontAttributes(const LFontAttributes& other);
    LFontAttributes& operator=(const LFontAttributes& other);

    // Owners keep their state unchanged when a new request is equal.
    bool operator==(const LFontAttributes& other) const;
    bool operator!=(const LFontAttributes& other) const { return !(*this == other); }

    void SetFamily(const char* family);
    const char* GetFamily() const { return szFamily; }
    // The ascent and descent of the family at the size taken as points, for
    // units 1, 2 and 4; 0 for other units. Defined by the window-system layer.
    float GetAscent() const;
    float GetDescent() const;

    char szFamily[260];
    float size;
    int32_t sizeUnit;
    float secondFactor;
    int32_t style;
};

// What the drawing context makes of a request: the platform point size and
// the style flags. The second factor plays no part.
struct LFontSelection {
    float pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// systemFontSize is the standard interface font's size in points;
// pixelRatio the platform's pixel-to-point ratio.
LFontSelection LFontAttributesSelect(const LFontAttributes& request, float systemFontSize,
                                     float pixelRatio);
