#include "library/core/LFontAttributes.h"

#include <cmath>
#include <cstring>

namespace {
void LFontAttributesCopyFamily(char* out, const char* family)
{
    size_t n = 0;
    if (family)
        while (n < 259 && family[n])
            ++n;
    if (n && out != family)
        std::memmove(out, family, n);
    out[n] = 0;
}

constexpr float kLFontAttributesTolerance = 1.1920929e-7f;
} // namespace

LFontAttributes::LFontAttributes() : size(1.0f), sizeUnit(0), secondFactor(1.0f), style(0)
{
    szFamily[0] = 0;
}

LFontAttributes::LFontAttributes(const char* family, float size_, int32_t sizeUnit_, int32_t style_,
                                 float secondFactor_)
    : size(size_), sizeUnit(sizeUnit_), secondFactor(secondFactor_), style(style_)
{
    LFontAttributesCopyFamily(szFamily, family);
}

LFontAttributes::LFontAttributes(const LFontAttributes& other)
    : size(other.size), sizeUnit(other.sizeUnit), secondFactor(other.secondFactor), style(other.style)
{
    LFontAttributesCopyFamily(szFamily, other.szFamily);
}

LFontAttributes& LFontAttributes::operator=(const LFontAttributes& other)
{
    if (this == &other)
        return *this;
    size = other.size;
    sizeUnit = other.sizeUnit;
    secondFactor = other.secondFactor;
    style = other.style;
    LFontAttributesCopyFamily(szFamily, other.szFamily);
    return *this;
}

void LFontAttributes::SetFamily(const char* family)
{
    LFontAttributesCopyFamily(szFamily, family);
}

bool LFontAttributes::operator==(const LFontAttributes& other) const
{
    return std::strcmp(szFamily, other.szFamily) == 0 &&
           std::fabs(size - other.size) <= kLFontAttributesTolerance && sizeUnit == other.sizeUnit &&
           std::fabs(secondFactor - other.secondFactor) <= kLFontAttributesTolerance &&
           style == other.style;
}

LFontSelection LFontAttributesSelect(const LFontAttributes& request, float systemFontSize,
                                     float pixelRatio)
{
    LFontSelection s;
    switch (request.sizeUnit) {
    case LFontAttributes::kUnitSystemRelative: s.pointSize = systemFontSize * request.size; break;
    case LFontAttributes::kUnitPoints:
    case LFontAttributes::kUnitContext: s.pointSize = request.size; break;
    case LFontAttributes::kUnitPixels:
        s.pointSize = pixelRatio > 0 ? request.size / pixelRatio : request.size;
        break;
    case LFontAttributes::kUnitMillimetres: s.pointSize = request.size / 25.4f * 72.0f; break;
    default: s.pointSize = systemFontSize; break;
    }
    s.bold = (request.style & LFontAttributes::kBold) != 0;
    s.italic = (request.style & LFontAttributes::kItalic) != 0;
    s.underline = (request.style & LFontAttributes::kUnderline) != 0;
    s.strikeOut = (request.style & LFontAttributes::kStrikeOut) != 0;
    return s;
}
