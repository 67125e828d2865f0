/*
 * Copies line styles so that each owns a separate dash array, leaving the freeing and copying of
 * lengths to SetCustomDash.
 */
#include "mac/drawing/LGuiPen.h"

#include <new>

LLineStyle::LLineStyle(const LLineStyle& other)
    : cap(other.cap), cap2(other.cap2), dashCap(other.dashCap), lineJoin(other.lineJoin),
      dashStyle(other.dashStyle), miterLimit(other.miterLimit), dashOffset(other.dashOffset)
{
    SetCustomDash(other.customDash, other.customDashCount);
}

LLineStyle& LLineStyle::operator=(const LLineStyle& other)
{
    if (this == &other)
        return *this;
    cap = other.cap;
    cap2 = other.cap2;
    dashCap = other.dashCap;
    lineJoin = other.lineJoin;
    dashStyle = other.dashStyle;
    miterLimit = other.miterLimit;
    dashOffset = other.dashOffset;
    SetCustomDash(other.customDash, other.customDashCount);
    return *this;
}

LLineStyle::~LLineStyle()
{
    delete[] customDash;
}

bool LLineStyle::SetCustomDash(const float* lengths, uint64_t count)
{
    // Going on with the style's own array would delete the lengths about to be copied. Null for a
    // style without lengths ends here too.
    if (lengths == customDash)
        return true;
    delete[] customDash;
    customDash = nullptr;
    customDashCount = 0;
    if (!lengths || count == 0)
        return true;
    customDash = new (std::nothrow) float[count];
    if (!customDash)
        return false;
    for (uint64_t i = 0; i < count; ++i)
        customDash[i] = lengths[i];
    // Set only after the allocation succeeded, so a null array goes with a count of 0.
    customDashCount = count;
    return true;
}
