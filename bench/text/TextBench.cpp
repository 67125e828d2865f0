// Measuring lyric syllables: the window-less measurer against Pango's own
// layout extents on the same strings, set up as the platform layer sets up
// Pango (72 dpi, no hinting of metrics, unrounded glyph positions).

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/core/LFontAttributes.h"
#include "mac/drawing/LTextLayout.h"

namespace {

// The number of strings timed in one pass; both the measurer and Pango benchmarks use it, so their
// items per second can be compared.
constexpr size_t kTextBenchSyllables = 100000;

// Lyrics repeat their syllables: draws from a pool of a few thousand, the
// common ones far more often than the rare ones.
std::vector<std::string> TextBenchLyrics(bool distinct)
{
    // The divisors used below are the lengths of these tables: 21 onsets, 10 nuclei, 11 codas, 8
    // tails. Adding or removing an entry means changing the matching number, and 210 is 21 times
    // 10. The repeated empty entries make an open syllable or a bare ending more frequent.
    static const char* const onsets[] = {"", "b", "c", "d", "f", "g", "l", "m", "n", "p", "r", "s",
                                         "t", "v", "qu", "gl", "pr", "tr", "st", "sp", "ch"};
    static const char *const nuclei[] = {"a",  "e",  "i",        "o",        "u",
                                         "ae", "ei", "\xc3\xa9", "\xc3\xbc", "ou"};
    static const char* const codas[] = {"", "", "", "n", "s", "t", "r", "m", "l", "nt", "st"};
    static const char* const tails[] = {"", "", "-", ",", ".", "!", "-", ";"};
    std::vector<std::string> out;
    out.reserve(kTextBenchSyllables);
    // A fixed non-zero start gives the same strings on every call, so both measurers see identical
    // text. The shift-and-xor steps would stay at zero for ever if the state were zero.
    uint64_t state = 0x2545F4914F6CDD1DULL;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (size_t i = 0; i < kTextBenchSyllables; ++i) {
        // Squaring a uniform draw favours the small indexes.
        const uint64_t r = next() % 4096;
        // The result runs from 0 to 4094, and half of the draws land below 1024. For example r =
        // 1000 gives 244: onset 244 % 21 = 13, "v"; nucleus 11 % 10 = 1, "e"; coda 244 / 210 = 1,
        // empty. The syllable is "ve" before its tail.
        const uint64_t pick = (r * r) >> 12;
        std::string s = onsets[pick % 21];
        s += nuclei[(pick / 21) % 10];
        s += codas[(pick / 210) % 11];
        s += tails[next() % 8];
        // Every seventh syllable gets a capital. A nucleus is never empty, so s[0] exists even
        // without an onset; a leading UTF-8 byte of an accented vowel is outside a to z and stays
        // as it is.
        if (i % 7 == 0)
            s[0] = static_cast<char>(s[0] >= 'a' && s[0] <= 'z' ? s[0] - 32 : s[0]);
        if (distinct)
            s += std::to_string(i);
        out.push_back(std::move(s));
    }
    return out;
}

void TextBenchMeasurer(benchmark::State& state, bool distinct)
{
    // The strings and the measurer are made before the timed loop, so only the measuring counts.
    const std::vector<std::string> lyrics = TextBenchLyrics(distinct);
    const LPaintSurfaceAdvancedTextMeasurer measurer(
        LFontAttributes("Liberation Serif", 11, LFontAttributes::kUnitPoints), true, false);
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& s : lyrics)
            sum += measurer.MeasureTextWidth(s.c_str(), s.size());
        // Using the sum keeps the compiler from dropping the calls whose results nobody reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lyrics.size()));
}

void TextBenchPango(benchmark::State& state, bool distinct)
{
    const std::vector<std::string> lyrics = TextBenchLyrics(distinct);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // At 72 dpi one point is one device unit, so the absolute size of 11 set below matches the
    // measurer's 11 points.
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    // The context has taken its own copy of the options, as the layout does with the font
    // description below, so both can be freed before the loop.
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* d = pango_font_description_from_string("Liberation Serif");
    pango_font_description_set_absolute_size(d, 11 * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& s : lyrics) {
            // Setting the text discards the layout's previous lines; the extents call then has to
            // lay out the new string, which is the work being timed.
            pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            // Logical widths are in Pango units, 1024 to the device unit.
            sum += logical.width;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lyrics.size()));
    // The layout holds its own reference to the context, and both references made here have to be
    // dropped. The default font map belongs to Pango and is not released.
    g_object_unref(layout);
    g_object_unref(context);
}

void BM_TextMeasurerLyrics(benchmark::State& state)
{
    TextBenchMeasurer(state, false);
}
void BM_TextPangoExtentsLyrics(benchmark::State& state)
{
    TextBenchPango(state, false);
}
// Every string new: no width is measured twice.
void BM_TextMeasurerDistinct(benchmark::State& state)
{
    TextBenchMeasurer(state, true);
}
void BM_TextPangoExtentsDistinct(benchmark::State& state)
{
    TextBenchPango(state, true);
}

BENCHMARK(BM_TextMeasurerLyrics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPangoExtentsLyrics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextMeasurerDistinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPangoExtentsDistinct)->Unit(benchmark::kMillisecond);

} // namespace
