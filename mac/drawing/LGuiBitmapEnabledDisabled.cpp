/*
 * Derives the disabled and pressed looks of a bitmap from its normal image. A load fills the
 * normal image once, then CreateDisabledAndDown has the helper filter it into the two variations.
 * The filters share one route: copy the pixels, unpack each to straight colour, change it, pack it
 * again and build a new image. The system version decides which filter makes the disabled look.
 */
#include "mac/drawing/LGuiBitmapEnabledDisabled.h"

#include "library/core/LString.h"
#include "library/core/LSystem.h"
#include "library/core/LVector.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/drawing/PImage.h"

namespace {

// Pixels are premultiplied words; the filters work on straight colour in
// 0 to 1.
struct LBitmapVariationHelperPixel {
    float r, g, b, a;
};

LBitmapVariationHelperPixel LBitmapVariationHelperUnpack(uint32_t v)
{
    // Alpha is the top byte, then red, green and blue. 0x80400000 gives alpha 128/255 and red
    // 64/128 = 0.5.
    const float a = (v >> 24) / 255.0f;
    LBitmapVariationHelperPixel p = {0, 0, 0, a};
    // A fully transparent pixel keeps colour 0, which avoids dividing by zero.
    if (a > 0) {
        p.r = ((v >> 16) & 0xFF) / 255.0f / a;
        p.g = ((v >> 8) & 0xFF) / 255.0f / a;
        p.b = (v & 0xFF) / 255.0f / a;
    }
    return p;
}

uint32_t LBitmapVariationHelperByte(float v)
{
    // The negated test also sends NaN to 0, which the cast below could not convert. In between,
    // values round to nearest: 0.5 gives 128.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

uint32_t LBitmapVariationHelperPack(LBitmapVariationHelperPixel p)
{
    const uint32_t a = LBitmapVariationHelperByte(p.a);
    // Colour is multiplied by the alpha as rounded to a byte, not by p.a, so it fits the alpha
    // actually stored. Red 0.5 with alpha byte 128 packs to 64.
    const float pa = a / 255.0f;
    return (a << 24) | (LBitmapVariationHelperByte(p.r * pa) << 16) |
           (LBitmapVariationHelperByte(p.g * pa) << 8) | LBitmapVariationHelperByte(p.b * pa);
}

float LBitmapVariationHelperClamp(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// A filtered copy of the image, pixel by pixel.
template <class F>
PImage* LBitmapVariationHelperMap(PImage* image, F filter)
{
    // Null for an empty image, a failed allocation or unreadable pixels; otherwise the caller owns
    // the new image.
    const int w = PImageGetWidth(image), h = PImageGetHeight(image);
    if (w < 1 || h < 1)
        return nullptr;
    // Counted in 64 bits, since 50000 by 50000 pixels would overflow an int. Rows are w * 4 bytes
    // without padding, so the loop can run over them as one array.
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    LArray<uint32_t> pixels;
    if (!pixels.SetArrayCapacityLarge(count) ||
        !PImageCopyPixels(image, pixels.Get(), static_cast<uint64_t>(w) * 4))
        return nullptr;
    uint32_t* p = pixels.Get();
    for (uint64_t i = 0; i < count; ++i)
        p[i] = LBitmapVariationHelperPack(filter(LBitmapVariationHelperUnpack(p[i])));
    return PImageCreateWithPixels(w, h, p, static_cast<uint64_t>(w) * 4);
}

void LBitmapVariationHelperNumber(char (&out)[16], int number)
{
    LStringShortTemplate<char> text;
    text.sprintf("%d", number);
    const uint64_t n = text.GetLength();
    // Runs to n inclusive to copy the terminator. The longest 32-bit number, -2147483648, needs 12
    // of the 16 chars.
    for (uint64_t i = 0; i <= n; ++i)
        out[i] = text.GetString()[i];
}

} // namespace

bool LBitmapVariationHelper::UsesColorMatrix(unsigned char major, unsigned char minor)
{
    // True from 10.15 on: 10.14 fails, and 11.0 passes whatever its minor number.
    return major > 10 || (major == 10 && minor >= 15);
}

PImage* LBitmapVariationHelper::ApplyGreyedTransparencyFilter(PImage* image, float alpha,
                                                              float red, float green, float blue)
{
    unsigned char major = 0, minor = 0;
    LGetOSVersion(major, minor);
    // On older systems the weights and alpha are ignored and the result is a plain copy;
    // CreateVariationDisabled picks the other filter there.
    if (!UsesColorMatrix(major, minor))
        return LBitmapVariationHelperMap(image, [](LBitmapVariationHelperPixel p) { return p; });
    return LBitmapVariationHelperMap(image, [=](LBitmapVariationHelperPixel p) {
        // With the weights 0.3, 0.59 and 0.11, opaque pure red becomes grey 0.3; alpha 0.5 then
        // makes it half transparent.
        const float grey = LBitmapVariationHelperClamp(red * p.r + green * p.g + blue * p.b);
        return LBitmapVariationHelperPixel{grey, grey, grey, LBitmapVariationHelperClamp(alpha * p.a)};
    });
}

PImage* LBitmapVariationHelper::ApplyColorControls(PImage* image, float saturation,
                                                   float brightness, float contrast)
{
    return LBitmapVariationHelperMap(image, [=](LBitmapVariationHelperPixel p) {
        float c[3] = {p.r, p.g, p.b};
        // Brightness shifts first, then contrast scales around 0.5. Results may leave 0 to 1 here
        // and are clamped only after the saturation step.
        for (float& v : c)
            v = (v + brightness - 0.5f) * contrast + 0.5f;
        // The weights add up to 1, so a grey pixel equals its luma and saturation leaves it alone.
        const float luma = 0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2];
        for (float& v : c)
            v = LBitmapVariationHelperClamp(luma + (v - luma) * saturation);
        return LBitmapVariationHelperPixel{c[0], c[1], c[2], p.a};
    });
}

void LBitmapVariationHelper::CreateVariationDisabled(LGuiImage& target) const
{
    target.Release();
    unsigned char major = 0, minor = 0;
    LGetOSVersion(major, minor);
    // The platform image has a single representation to filter.
    PImage* filtered = UsesColorMatrix(major, minor)
                           ? ApplyGreyedTransparencyFilter(m_source, 0.5f, 0.3f, 0.59f, 0.11f)
                           : ApplyColorControls(m_source, 0.5f, 0.0f, 0.6f);
    // The target takes its own reference, so the one from the filter is released afterwards.
    target.AssignAndRetain(filtered);
    PImageRelease(filtered);
}

void LBitmapVariationHelper::CreateVariationDown(LGuiImage& target) const
{
    target.Release();
    // Squeezes colours into a dim band: white becomes (1 - 0.35 - 0.5) * 0.25 + 0.5 = 0.5375 and
    // black 0.2875.
    PImage* filtered = ApplyColorControls(m_source, 0.25f, -0.35f, 0.25f);
    target.AssignAndRetain(filtered);
    PImageRelease(filtered);
}

// --- LGuiBitmapEnabledDisabled ---

LGuiBitmapEnabledDisabled::~LGuiBitmapEnabledDisabled()
{
    ReleaseVariations();
}

void LGuiBitmapEnabledDisabled::ReleaseVariations()
{
    PImageRelease(m_enabled);
    // Cleared because this runs again on a reload and on destruction, and the reference must be
    // released once only.
    m_enabled = nullptr;
    m_disabled.Release();
    m_down.Release();
}

bool LGuiBitmapEnabledDisabled::LoadFromResource(int number)
{
    // A loaded bitmap stays whichever number is asked for; Invalidate must come first to load
    // another.
    if (!m_normal.IsEmpty())
        return true;
    char name[16];
    LBitmapVariationHelperNumber(name, number);
    return LoadFromResource(name);
}

bool LGuiBitmapEnabledDisabled::LoadFromResource(const char* name)
{
    if (!m_normal.IsEmpty())
        return true;
    if (!name || !m_normal.LoadFromResource(name))
        return false;
    CreateDisabledAndDown();
    return true;
}

void LGuiBitmapEnabledDisabled::CreateDisabledAndDown()
{
    ReleaseVariations();
    // The enabled look is the normal image itself with one more reference, not a filtered copy.
    m_enabled = PImageRetain(m_normal.GetImage());
    int w = 0, h = 0;
    m_normal.GetSize(w, h);
    LBitmapVariationHelper helper(w, h, m_normal.GetImage());
    helper.CreateVariationDisabled(m_disabled);
    helper.CreateVariationDown(m_down);
}

void LGuiBitmapEnabledDisabled::Invalidate()
{
    // Variations are made only after a successful load, so without a normal image there are none
    // to drop.
    if (m_normal.IsEmpty())
        return;
    ReleaseVariations();
    // Emptying the normal image is what lets the next LoadFromResource read again.
    m_normal.Release();
}
