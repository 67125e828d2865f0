#pragma once

#include <cstdint>

#include "library/graphics/LGuiBrush.h"

// Pen of the integer line operations.
struct LGuiPen {
    enum : uint8_t { kStyleSolid = 0, kStyleDashed = 1 };

    uint8_t style = kStyleSolid;  // 1 dashed, anything else solid
    uint8_t reserved = 0;
    LGuiColor colour;
    int32_t width = 1;  // points
};

// Optional stroke style of the float line and path operations. Custom
// dash lengths are in multiples of the line width; the style owns them.
class LLineStyle {
public:
    enum Cap : int32_t { kCapFlat = 0, kCapSquare = 1, kCapRound = 2 };
    enum Join : int32_t { kJoinMiter = 0, kJoinBevel = 1, kJoinRound = 2 };
    enum DashStyle : int32_t {
        kDashSolid = 0,
        kDashDash = 1,
        kDashDot = 2,
        kDashDashDot = 3,
        kDashDashDotDot = 4,
        kDashCustom = 5,
    };

    LLineStyle() = default;
    LLineStyle(const LLineStyle& other);
    LLineStyle& operator=(const LLineStyle& other);
    ~LLineStyle();

    // Copies the lengths; a null array or a count of 0 removes them. False
    // (and no lengths) when memory ran out.
    bool SetCustomDash(const float* lengths, uint64_t count);
    const float* GetCustomDash() const { return customDash; }
    uint64_t GetCustomDashCount() const { return customDashCount; }

    int32_t cap = kCapFlat;
    int32_t cap2 = 0;  // kept, not read by the surface
    int32_t dashCap = 0;  // 1 makes dashes round
    int32_t lineJoin = kJoinMiter;
    int32_t dashStyle = kDashSolid;

private:
    float* customDash = nullptr;
    uint64_t customDashCount = 0;

public:
    float miterLimit = 10.0f;
    float dashOffset = 0.0f;
};
