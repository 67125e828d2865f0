#pragma once

#include <cmath>
#include <cstdint>

class PPath;

// Truncation toward zero that stays defined: NaN gives 0 and values beyond
// the int range stop at its ends.
inline int32_t LPaintTruncate(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The nearest whole pixel, halves upwards, as defined as LPaintTruncate.
inline int32_t LPaintRound(double v)
{
    return LPaintTruncate(std::floor(v + 0.5));
}

// A half added, then truncated as LPaintTruncate: the nearest whole pixel,
// halves up, for sizes that are not negative.
inline int32_t LPaintRoundSize(double v)
{
    return LPaintTruncate(v + 0.5);
}

// The nearest whole number, halves away from zero, as defined as
// LPaintTruncate.
inline int32_t LPaintRoundHalfAway(double v)
{
    return LPaintTruncate(std::round(v));
}

// Integer pixel geometry of the window system.
struct LRectangle {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct LPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// A clip region: holds one reference to a platform path.
class LPaintRegion {
public:
    LPaintRegion() = default;
    // Retains the path.
    explicit LPaintRegion(PPath* path);
    LPaintRegion(const LPaintRegion& other);
    LPaintRegion& operator=(const LPaintRegion& other);
    ~LPaintRegion();

    const PPath* GetPath() const { return m_path; }
    void SetPath(PPath* path);

private:
    PPath* m_path = nullptr;
};
