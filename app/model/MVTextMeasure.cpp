/*
 * Measures text on a scratch painter, looks up the default font and shortens text to a width.
 * Trimming measures bare widths without padding, and finds the cut by a binary search over
 * character counts.
 */
#include "app/model/MVTextMeasure.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "library/core/LCharsets.h"
#include "library/widgets/LFontList.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

constexpr const char* kMVTextMeasureEllipsis = "...";

// The text's own width; trimming compares bare widths.
float MVTextMeasureWidth(const char* text, const LFontAttributes& font)
{
    return MVMeasureStringFloat(text, font, false, false).width;
}

} // namespace

MVStringSize MVMeasureStringFloat(const char* text, const LFontAttributes& font, bool padWidth,
                                  bool padHeight)
{
    MVStringSize size;
    if (!std::isfinite(font.size))
        return size;
    if (text && *text) {
        // Measuring needs a context but draws nothing, so one pixel is enough.
        LImagePainter painter(nullptr);
        painter.CreateContext(1, 1);
        LPaintContext& context = painter.GetPaintContext();
        LPaintSurface::SetFont(context, font);
        LPaintSurface::MeasureText(context, size.width, size.height, text,
                                   LBoundingBox2T<float>{0, 0, FLT_MAX, FLT_MAX},
                                   LDrawTextFormat::GenericTypographic());
    }
    // The text engine measures a negative size as its magnitude; the
    // padding follows it.
    const float pad = std::fabs(font.size) / 6.0f;
    if (padWidth)
        size.width += pad;
    if (padHeight)
        size.height += pad;
    return size;
}

const char* MVFindDefaultFont()
{
    static const char* const preferred = "Lucida Grande";
    LFontsInstalledIterator it;
    do {
        if (std::strcmp(*it, preferred) == 0)
            return preferred;
    } while (it.Next());
    return "";
}

bool MVTrimTextToWidth(LStringLongTemplate<char>& out, const char* text, const LFontAttributes& font,
                       float width)
{
    // This empties out before text is read, so text must not point into it.
    out.Free();
    if (!text)
        return false;
    const int64_t n = static_cast<int64_t>(utf8strlen(text));
    if (n < 2)
        return false;
    const float full = MVTextMeasureWidth(text, font);
    // Written as a negation so that a width that is not a number also leaves the text untrimmed.
    if (!(full > width))
        return false;
    out = text;
    const float ellipsis = MVTextMeasureWidth(kMVTextMeasureEllipsis, font);
    int64_t lo = 0;
    int64_t hi = n;
    int64_t mid = n / 2;
    // If 4 of 10 characters fit, mid runs through 5, 2, 3 and 4, and the loop ends with lo 5, hi 4
    // and mid 4, the longest prefix that fits.
    while (lo <= hi) {
        float prefix = 0;
        if (lo + hi < 2) {
            prefix = 0;
        } else if (mid == n) {
            prefix = full;
        } else {
            const LStringLongTemplate<char> part(
                text, 0, LCharsetsUTF8CharIndexToByteIndex(text, static_cast<uint64_t>(mid)));
            prefix = MVTextMeasureWidth(part.GetString(), font);
        }
        if (width > prefix + ellipsis)
            lo = mid + 1;
        else
            hi = mid - 1;
        mid = (lo + hi) / 2;
    }
    // When no character fits, the result is the ellipsis alone, even if that is wider than the
    // limit.
    const int64_t keep = lo + hi < 2 ? 0 : mid;
    // The count is turned into a byte offset, so a multi-byte character is not split.
    out.SetLength(LCharsetsUTF8CharIndexToByteIndex(text, static_cast<uint64_t>(keep)));
    out.Append(kMVTextMeasureEllipsis);
    return true;
}
