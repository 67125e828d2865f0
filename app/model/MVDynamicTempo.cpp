#include "app/model/MVScoreElements.h"
#include "app/model/MVText.h"
#include "library/core/LCharsets.h"

namespace {

struct MVDynamicTempoDefault {
    const char* text;
    bool bPercent;
    int32_t value;
};

// Indexed by type; a type past the table gets an empty text at 100 %.
constexpr MVDynamicTempoDefault kMVDynamicTempoDefaults[] = {
    {"", false, 120},           {"A Tempo", false, 0},     {"Tempo Primo", false, 0},
    {"rit.", true, 75},         {"rall.", true, 75},       {"accel.", true, 133},
    {"poco rit.", true, 90},    {"poco rall.", true, 90},  {"poco accel.", true, 110},
    {"molto rit.", true, 50},   {"molto rall.", true, 50}, {"molto accel.", true, 150},
};

} // namespace

MVDynamicTempoProp::MVDynamicTempoProp(MVDynamicTempoType type)
    : font(MVGetDefaultFontName(), 0.5f, LFontAttributes::kUnitContext, 0, 1.0f)
{
    constexpr uint32_t count = sizeof kMVDynamicTempoDefaults / sizeof kMVDynamicTempoDefaults[0];
    const uint32_t index = static_cast<uint32_t>(type);
    const MVDynamicTempoDefault fallback{"", true, 100};
    const MVDynamicTempoDefault& d = index < count ? kMVDynamicTempoDefaults[index] : fallback;
    utf8strlcpy(text, d.text, sizeof text);
    bPercent = d.bPercent;
    value = d.value;
}
