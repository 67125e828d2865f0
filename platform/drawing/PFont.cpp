/*
 * Turns a font request into an immutable description (family, weight, slant, size) and answers
 * questions about it. The creation functions find an installed family through fontconfig or the
 * list of installed faces, then pass through PFontMake, which bounds the numbers and builds the
 * face key. Metrics are measured once for a face at a fixed reference size, with the calling
 * thread's Pango objects, and scaled to the size asked for. One process-wide registry holds the
 * cached answers under a single lock that is not recursive: functions ending in Locked expect it
 * held, and the others that use the registry take it themselves.
 */
#include "platform/drawing/PFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/drawing/PTextPrivate.h"

// Fonts are plain descriptions (family, weight, slant, size); Pango finds
// the face when text is laid out. Resolving a family through fontconfig is
// slow next to laying out a word, so answers are kept for the process.

struct PFont::Impl {
    std::string family;
    double size = 0;
    int weight = 400;
    bool italic = false;
    // Set by the system font constructors and carried through copies. It is not part of faceKey,
    // so it plays no role in equality.
    bool system = false;
    // Family, weight and slant joined by PFontMake. The size is left out, so that all sizes of a
    // face share one entry of cached metrics.
    std::string faceKey;
};

// The installed families and the faces of each, made once.
struct PFontInstalled {
    struct Member {
        std::string postScriptName;
        std::string styleName;
    };
    // Sorted without regard to case; names[i] belongs to members[i], so both vectors must grow
    // together.
    std::vector<std::string> names;
    std::vector<std::vector<Member>> members; // per name
};

// A counted handle on one shared, read-only listing. The strings its getters return point into
// that listing, so they last as long as the list is held.
class PFontFamilyList : public PObject {
public:
    std::shared_ptr<const PFontInstalled> installed;

protected:
    ~PFontFamilyList() override = default;
};

namespace {

constexpr int PFontRegularWeight = 400;
constexpr int PFontBoldWeight = 700;
// The weight from which a face counts as bold.
constexpr int PFontBoldThreshold = 600;

// One installed face as fontconfig lists it, with its weight already converted to the CSS scale.
struct PFontNamedFace {
    std::string family;
    std::vector<std::string> names;  // full names and the PostScript name
    std::string postScriptName;
    std::string styleName;
    int weight = PFontRegularWeight;
    bool italic = false;
};

// Everything cached between calls. Each field is read and written only with the lock held.
struct PFontRegistry {
    std::mutex lock;
    // Requested family (as given) to the installed family, "" for none.
    std::unordered_map<std::string, std::string> families;
    // Set before the listing starts, so a listing that finds nothing is not tried again.
    bool facesLoaded = false;
    std::vector<PFontNamedFace> faces;
    std::shared_ptr<const PFontInstalled> installed;
    // Empty until the first request; once filled it is not written again.
    std::string systemFamily;
    // Keyed by faceKey; the values are for PTextReferenceSize, not for the size of the font that
    // asked.
    std::unordered_map<std::string, PFontFaceMetrics> metrics;
};

// Lives for the process: worker threads may still measure while it exits.
PFontRegistry& PFontRegistryGet()
{
    static PFontRegistry* registry = new PFontRegistry;
    return *registry;
}

double PFontSanitizeSize(double size)
{
    // Only NaN differs from itself. It becomes 0, while -12 becomes 12 and infinity becomes
    // PFontMaxPointSize.
    if (!(size == size))
        return 0;
    size = std::fabs(size);
    return size > PFontMaxPointSize ? PFontMaxPointSize : size;
}

int PFontWeightFromTrait(double weight)
{
    if (!std::isfinite(weight))
        return PFontRegularWeight;
    weight = std::clamp(weight, -1.0, 1.0);
    return static_cast<int>(std::lround(100 + (weight + 1) / 2 * 800));
}

int PFontChooseWeight(uint32_t traits, bool hasWeight, double weight)
{
    // An explicit weight wins even when the bold trait is set too; without one the traits choose
    // between 400 and 700.
    if (hasWeight)
        return PFontWeightFromTrait(weight);
    return (traits & PFontBoldTrait) ? PFontBoldWeight : PFontRegularWeight;
}

PFont* PFontMake(const std::string& family, double size, int weight, bool italic, bool system)
{
    // Every font is made here, copies included, so the limits on size and weight hold for all of
    // them and need no check by readers.
    PFont::Impl* impl = new PFont::Impl;
    impl->family = family;
    impl->size = PFontSanitizeSize(size);
    impl->weight = std::clamp(weight, 100, 1000);
    impl->italic = italic;
    impl->system = system;
    // The 0x1f separators keep a family name that ends in digits from running into the weight.
    // Family Sans at 700 italic gives "Sans", 0x1f, "700", 0x1f, "i".
    impl->faceKey = family + '\x1f' + std::to_string(impl->weight) + (italic ? "\x1fi" : "\x1fr");
    return new PFont(impl);
}

// As fontconfig compares family names: without blanks and letter case.
bool PFontSameName(const FcChar8* a, const char* b)
{
    const unsigned char* x = a;
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    // Blanks are skipped before the end test, so trailing blanks do not matter and "Liberation
    // Sans" equals "liberationsans".
    for (;;) {
        while (*x == ' ')
            ++x;
        while (*y == ' ')
            ++y;
        // One name has ended; they are equal only if the other ends here as well.
        if (!*x || !*y)
            return *x == *y;
        // Only ASCII letters are folded. Bytes from 0x80 up are parts of UTF-8 sequences and must
        // match exactly.
        const int cx = *x < 0x80 ? std::tolower(*x) : *x;
        const int cy = *y < 0x80 ? std::tolower(*y) : *y;
        if (cx != cy)
            return false;
        ++x;
        ++y;
    }
}

// The primary family of the face fontconfig matches for the name, and
// whether the name is that family or bound to it as strongly as a
// metric-compatible alias.
std::string PFontMatchFamily(const char* family, bool* bound)
{
    std::string found;
    *bound = false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return found;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Applies the configuration's rules, which add substitute families to the pattern. It has to
    // run before the loop below, which reads those additions and how strongly each one is bound.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    std::vector<std::string> accepted;
    for (int i = 0;; ++i) {
        FcValue value;
        FcValueBinding binding;
        if (FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) != FcResultMatch)
            break;
        // Weakly bound families are mere fallbacks. What stays is the requested name and the
        // aliases the configuration treats as its equal.
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            accepted.emplace_back(reinterpret_cast<const char*>(value.u.s));
    }
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return found;
    FcChar8* name = nullptr;
    // Copied now, since the string belongs to the match, which is destroyed below.
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
        found = reinterpret_cast<const char*>(name);
    // A face can carry several family names, for instance one for each language, so each is
    // compared with each accepted name until one fits.
    for (int i = 0; !*bound && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        for (const std::string& a : accepted)
            if (PFontSameName(name, a.c_str()))
                *bound = true;
    FcPatternDestroy(match);
    return found;
}

// The family for a requested name: the name itself or a strong alias of
// it, else whatever fontconfig substitutes, unless that is only the face
// every unknown name falls back to.
std::string PFontFindFamily(const char* family)
{
    bool bound = false;
    const std::string found = PFontMatchFamily(family, &bound);
    if (bound || found.empty())
        return found;
    bool unused = false;
    // A name that no font has shows which family fontconfig falls back to. A request that is not
    // bound and ends at that same family found nothing of its own and gives an empty string; any
    // other substitute is kept.
    const std::string fallback = PFontMatchFamily("\x01duveziz-no-such-family", &unused);
    return found == fallback ? std::string() : found;
}

std::string PFontResolveFamily(const char* family)
{
    PFontRegistry& r = PFontRegistryGet();
    {
        // The lock covers only the lookup. Two threads may then resolve the same new name at once,
        // which costs time but does no harm, as emplace keeps the first answer.
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.families.find(family);
        // Returned as a copy, because another thread may clear the map as soon as the lock is
        // gone.
        if (it != r.families.end())
            return it->second;
    }
    std::string found = PFontFindFamily(family);
    std::lock_guard<std::mutex> guard(r.lock);
    // Keeps a stream of made-up names from growing the map without end: it reaches at most 4097
    // entries, and the next new name empties it first. Misses are stored too, as empty strings.
    if (r.families.size() > 4096)
        r.families.clear();
    r.families.emplace(family, found);
    return found;
}

const std::string& PFontSystemFamily()
{
    PFontRegistry& r = PFontRegistryGet();
    std::lock_guard<std::mutex> guard(r.lock);
    // Looked up under the lock, so that just one thread fills the string. The returned reference
    // stays good after the unlock because a filled string is not changed again.
    if (r.systemFamily.empty()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* name = nullptr;
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            r.systemFamily = reinterpret_cast<const char*>(name);
        else
            r.systemFamily = "Sans";
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    return r.systemFamily;
}

// Every installed face with its names; called with the registry locked.
void PFontLoadFacesLocked(PFontRegistry& r)
{
    if (r.facesLoaded)
        return;
    r.facesLoaded = true;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_STYLE, FC_WEIGHT, FC_SLANT, nullptr);
    // Null means the current configuration, and the empty pattern matches every font. The loop
    // below runs zero times when any of the three objects could not be made.
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        PFontNamedFace face;
        FcChar8* s = nullptr;
        // A face without a family could not be requested later through a description, so it is
        // left out.
        if (FcPatternGetString(font, FC_FAMILY, 0, &s) != FcResultMatch || !s)
            continue;
        face.family = reinterpret_cast<const char*>(s);
        // A face may have a full name for each language; all of them can be used to find it.
        for (int k = 0; FcPatternGetString(font, FC_FULLNAME, k, &s) == FcResultMatch; ++k)
            face.names.emplace_back(reinterpret_cast<const char*>(s));
        if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &s) == FcResultMatch && s) {
            face.names.emplace_back(reinterpret_cast<const char*>(s));
            face.postScriptName = reinterpret_cast<const char*>(s);
        }
        if (FcPatternGetString(font, FC_STYLE, 0, &s) == FcResultMatch && s)
            face.styleName = reinterpret_cast<const char*>(s);
        double weight = FC_WEIGHT_REGULAR;
        // Fontconfig has a weight scale of its own, converted here to the 100 to 1000 scale: its
        // regular 80 becomes 400 and its bold 200 becomes 700.
        if (FcPatternGetDouble(font, FC_WEIGHT, 0, &weight) == FcResultMatch)
            face.weight = static_cast<int>(std::lround(FcWeightToOpenTypeDouble(weight)));
        int slant = FC_SLANT_ROMAN;
        // Oblique faces count as italic as well.
        if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch)
            face.italic = slant != FC_SLANT_ROMAN;
        r.faces.push_back(std::move(face));
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
}

bool PFontNameEqual(const std::string& a, const char* b)
{
    // Stricter than PFontSameName: blanks count, so "Foo Bold" and "FooBold" differ. Lengths are
    // compared first, and only ASCII letters are folded.
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y && !(x < 0x80 && y < 0x80 && std::tolower(x) == std::tolower(y)))
            return false;
    }
    return true;
}

PFontFaceMetrics PFontMeasureFace(const PFont* font)
{
    PFontFaceMetrics m;
    PTextThreadState& ts = PTextThread();
    // Without a Pango context for this thread the default metrics are returned.
    if (!ts.scratch)
        return m;
    PangoFontDescription* d = PFontCreateDescription(font, PTextReferenceSize);
    // The line a layout gives one letter: the same ascent and descent the
    // layout of any text in this face uses.
    pango_layout_set_font_description(ts.scratch, d);
    // The scratch layout is shared by whatever runs on this thread, so attributes and a wrap width
    // left by an earlier user are cleared before measuring.
    pango_layout_set_attributes(ts.scratch, nullptr);
    pango_layout_set_width(ts.scratch, -1);
    pango_layout_set_text(ts.scratch, "A", 1);
    PangoRectangle logical;
    pango_layout_get_extents(ts.scratch, nullptr, &logical);
    // Pango counts in 1/1024 of a unit. With the line's top at 0, its height at 1200 and the
    // baseline at 950 units, the ascent is 950 and the descent 250, so the two add up to the line
    // height.
    const double baseline = pango_layout_get_baseline(ts.scratch) / double(PANGO_SCALE);
    m.ascent = baseline - logical.y / double(PANGO_SCALE);
    m.descent = (logical.y + logical.height) / double(PANGO_SCALE) - baseline;
    // The underline and strikethrough numbers come from the font itself, not from the layout. They
    // keep their defaults when the font cannot be loaded.
    PangoFont* loaded = pango_context_load_font(ts.context, d);
    if (loaded) {
        PangoFontMetrics* fm = pango_font_get_metrics(loaded, nullptr);
        if (fm) {
            m.underlinePosition =
                pango_font_metrics_get_underline_position(fm) / double(PANGO_SCALE);
            m.underlineThickness =
                pango_font_metrics_get_underline_thickness(fm) / double(PANGO_SCALE);
            m.strikethroughPosition =
                pango_font_metrics_get_strikethrough_position(fm) / double(PANGO_SCALE);
            m.strikethroughThickness =
                pango_font_metrics_get_strikethrough_thickness(fm) / double(PANGO_SCALE);
            pango_font_metrics_unref(fm);
        }
        g_object_unref(loaded);
    }
    pango_font_description_free(d);
    return m;
}

} // namespace

PTextThreadState::PTextThreadState()
{
    // The default font map is one per thread.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    context = map ? pango_font_map_create_context(map) : nullptr;
    if (!context)
        return;
    // At 72 dpi one point is one unit, so sizes need no conversion.
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting and rounding would tie advances to whole pixels. With both off, a measure taken at
    // the reference size can be scaled to any other size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    scratch = pango_layout_new(context);
    // A Cairo context needs a target surface; one pixel is the smallest that will do.
    pathSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    pathContext = cairo_create(pathSurface);
}

PTextThreadState::~PTextThreadState()
{
    // Released in the reverse order of dependence: the Cairo context before its surface, the
    // layouts before the Pango context they were made from.
    if (pathContext)
        cairo_destroy(pathContext);
    if (pathSurface)
        cairo_surface_destroy(pathSurface);
    if (scratch)
        g_object_unref(scratch);
    // Not made by the constructor. Whoever fills it leaves the reference to this object.
    if (measure)
        g_object_unref(measure);
    if (context)
        g_object_unref(context);
    // Drops this thread's font map, whose caches would otherwise outlive
    // every reference to them.
    pango_cairo_font_map_set_default(nullptr);
}

PTextThreadState& PTextThread()
{
    // Made on a thread's first use and destroyed when the thread ends, so that no Pango object is
    // shared between threads.
    thread_local PTextThreadState state;
    return state;
}

double PTextReferenceSizeForLength(uint64_t bytes)
{
    // About 600 units of advance per character at the reference size keep
    // lines of 16 Ki bytes far inside 2^31 Pango units.
    constexpr uint64_t kLimit = 16384;
    if (bytes <= kLimit)
        return PTextReferenceSize;
    // Longer lines are measured at a proportionally smaller size: 32768 bytes get half the
    // reference size. The size does not fall below 1, however long the line.
    return std::max(1.0, PTextReferenceSize * double(kLimit) / double(bytes));
}

PangoFontDescription* PFontCreateDescription(const PFont* font, double size)
{
    PangoFontDescription* d = pango_font_description_new();
    const PFont::Impl* f = font ? font->GetImpl() : nullptr;
    // A null font stands for the system family, regular and upright.
    pango_font_description_set_family(d, f ? f->family.c_str() : PFontSystemFamily().c_str());
    pango_font_description_set_weight(d,
                                      static_cast<PangoWeight>(f ? f->weight : PFontRegularWeight));
    pango_font_description_set_style(d, f && f->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units and passes by Pango's own resolution: size 12 is stored
    // as 12288. The caller frees the description.
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return d;
}

const std::string& PFontGetFaceKey(const PFont* font)
{
    // A single separator cannot equal a key made by PFontMake, which holds two separators and a
    // weight. The string is left allocated so that threads still running at exit can read it.
    static const std::string* none = new std::string("\x1f");
    return font ? font->GetImpl()->faceKey : *none;
}

PFontFaceMetrics PFontGetReferenceMetrics(const PFont* font)
{
    if (!font)
        return PFontFaceMetrics();
    PFontRegistry& r = PFontRegistryGet();
    const std::string& key = font->GetImpl()->faceKey;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.metrics.find(key);
        if (it != r.metrics.end())
            return it->second;
    }
    // Measured without the lock, since laying out text is slow. If two threads measure the same
    // face, the first result stored stays.
    const PFontFaceMetrics m = PFontMeasureFace(font);
    std::lock_guard<std::mutex> guard(r.lock);
    r.metrics.emplace(key, m);
    return m;
}

PFont::~PFont()
{
    delete m_impl;
}

double PFontGetSystemFontSize()
{
    return 13.0;
}

PFont* PFontCreateSystemFont(double size)
{
    // The system family is already an installed name, so it skips PFontResolveFamily.
    return PFontMake(PFontSystemFamily(), size, PFontRegularWeight, false, true);
}

PFont* PFontCreateBoldSystemFont(double size)
{
    return PFontMake(PFontSystemFamily(), size, PFontBoldWeight, false, true);
}

PFont* PFontCreateLabelFont(double size)
{
    return PFontCreateSystemFont(size);
}

PFont* PFontCreateWithFamily(const char* family, double size, uint32_t traits, bool hasWeight,
                             double weight)
{
    if (!family || !*family)
        return nullptr;
    // An empty result means that no installed family answers to the name, whether found now or
    // remembered from an earlier call.
    const std::string resolved = PFontResolveFamily(family);
    if (resolved.empty())
        return nullptr;
    return PFontMake(resolved, size, PFontChooseWeight(traits, hasWeight, weight),
                     (traits & PFontItalicTrait) != 0, false);
}

PFont* PFontCreateWithName(const char* name, double size, uint32_t traits, bool hasWeight,
                           double weight)
{
    if (!name || !*name)
        return nullptr;
    PFontRegistry& r = PFontRegistryGet();
    std::string family;
    int faceWeight = PFontRegularWeight;
    bool faceItalic = false;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        PFontLoadFacesLocked(r);
        // The first face with a matching name wins, in the order fontconfig listed them. A
        // non-empty family marks success for both loops, which works because faces without a
        // family name were not loaded.
        for (const PFontNamedFace& face : r.faces) {
            for (const std::string& n : face.names)
                if (PFontNameEqual(n, name)) {
                    family = face.family;
                    faceWeight = face.weight;
                    faceItalic = face.italic;
                    break;
                }
            if (!family.empty())
                break;
        }
    }
    if (family.empty())
        return nullptr;
    // An explicit weight replaces the face's own. The bold trait only lifts faces below 600: a 400
    // face becomes 700, while an 800 face stays 800.
    int w = faceWeight;
    if (hasWeight)
        w = PFontWeightFromTrait(weight);
    else if ((traits & PFontBoldTrait) && w < PFontBoldThreshold)
        w = PFontBoldWeight;
    // The traits can add italic but cannot take it away from a face that is italic by itself.
    return PFontMake(family, size, w, faceItalic || (traits & PFontItalicTrait), false);
}

PFont* PFontRetain(PFont* font)
{
    if (font)
        font->Retain();
    return font;
}

void PFontRelease(const PFont* font)
{
    if (font)
        const_cast<PFont*>(font)->Release();
}

PFont* PFontCreateCopyWithSize(const PFont* font, double size)
{
    if (!font)
        return nullptr;
    const PFont::Impl* f = font->GetImpl();
    // Goes through PFontMake again, so the new size is bounded as in any other font. The face key
    // comes out the same and finds the metrics already cached.
    return PFontMake(f->family, size, f->weight, f->italic, f->system);
}

PFont* PFontCreateCopyWithTraits(PFont* font, uint32_t add, uint32_t remove)
{
    if (!font)
        return nullptr;
    const PFont::Impl* f = font->GetImpl();
    int weight = f->weight;
    bool italic = f->italic;
    // Bold is judged by the 600 threshold, so weights already on the wanted side stay exact:
    // removing bold from a 300 face leaves 300, adding it to an 800 face leaves 800.
    if ((add & PFontBoldTrait) && weight < PFontBoldThreshold)
        weight = PFontBoldWeight;
    else if ((remove & PFontBoldTrait) && weight >= PFontBoldThreshold)
        weight = PFontRegularWeight;
    if (add & PFontItalicTrait)
        italic = true;
    else if (remove & PFontItalicTrait)
        italic = false;
    // Nothing changed, so the font itself is returned with one more reference. Either way the
    // caller owns one reference to release.
    if (weight == f->weight && italic == f->italic)
        return PFontRetain(font);
    return PFontMake(f->family, f->size, weight, italic, f->system);
}

double PFontGetPointSize(const PFont* font)
{
    return font ? font->GetImpl()->size : 0;
}

const char* PFontGetFamilyName(const PFont* font)
{
    return font ? font->GetImpl()->family.c_str() : "";
}

uint32_t PFontGetSymbolicTraits(const PFont* font)
{
    if (!font)
        return 0;
    const PFont::Impl* f = font->GetImpl();
    const uint32_t italic = f->italic ? uint32_t(PFontItalicTrait) : 0u;
    const uint32_t bold = f->weight >= PFontBoldThreshold ? uint32_t(PFontBoldTrait) : 0u;
    return italic | bold;
}

int PFontGetWeight(const PFont* font)
{
    return font ? font->GetImpl()->weight : PFontRegularWeight;
}

bool PFontIsSystemFont(const PFont* font)
{
    return font && font->GetImpl()->system;
}

bool PFontIsEqual(const PFont* a, const PFont* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // The key covers family, weight and slant, so a system font equals a font of the same face
    // that was requested by name.
    return a->GetImpl()->faceKey == b->GetImpl()->faceKey &&
           a->GetImpl()->size == b->GetImpl()->size;
}

double PFontGetAscent(const PFont* font)
{
    // Metrics scale linearly with the size: if the ascent is 0.9 of the reference size, a 20 point
    // font has an ascent of 18.
    return font ? PFontGetReferenceMetrics(font).ascent * font->GetImpl()->size / PTextReferenceSize
                : 0;
}

double PFontGetDescent(const PFont* font)
{
    return font
               ? PFontGetReferenceMetrics(font).descent * font->GetImpl()->size / PTextReferenceSize
               : 0;
}

double PFontGetLineHeight(const PFont* font)
{
    if (!font)
        return 0;
    // One lookup serves both parts of the sum, instead of the two that adding PFontGetAscent and
    // PFontGetDescent would take.
    const PFontFaceMetrics m = PFontGetReferenceMetrics(font);
    return (m.ascent + m.descent) * font->GetImpl()->size / PTextReferenceSize;
}

namespace {

// Called with the registry locked.
std::shared_ptr<const PFontInstalled> PFontLoadInstalledLocked(PFontRegistry& r)
{
    if (r.installed)
        return r.installed;
    PFontLoadFacesLocked(r);
    auto installed = std::make_shared<PFontInstalled>();
    auto compare = [](const std::string& a, const std::string& b) {
        return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                                  reinterpret_cast<const FcChar8*>(b.c_str()));
    };
    // Pointers are sorted rather than the faces, whose order in the registry decides which one
    // PFontCreateWithName finds first.
    std::vector<const PFontNamedFace*> faces;
    for (const PFontNamedFace& face : r.faces)
        faces.push_back(&face);
    // By family; within one, the regular upright face first, so that it
    // stands for the family.
    std::stable_sort(faces.begin(), faces.end(), [&](const PFontNamedFace* a, const PFontNamedFace* b) {
        const int c = compare(a->family, b->family);
        if (c != 0)
            return c < 0;
        // Nearness to 400 comes before slant: an italic 400 face precedes an upright 500 one.
        // Weights 300 and 500 are equally near and go on to the next tests.
        const int da = std::abs(a->weight - PFontRegularWeight), db = std::abs(b->weight - PFontRegularWeight);
        if (da != db)
            return da < db;
        if (a->italic != b->italic)
            return !a->italic;
        // Among otherwise equal faces the shorter PostScript name goes first, then the alphabet
        // decides, so the order does not depend on how fontconfig listed them.
        if (a->postScriptName.size() != b->postScriptName.size())
            return a->postScriptName.size() < b->postScriptName.size();
        return a->postScriptName < b->postScriptName;
    });
    for (const PFontNamedFace* face : faces) {
        // After the sort the faces of a family are neighbours, so comparing with the last name is
        // enough. Spellings that differ only in case share the entry of the face sorted first.
        if (installed->names.empty() || compare(installed->names.back(), face->family) != 0) {
            installed->names.push_back(face->family);
            installed->members.emplace_back();
        }
        std::vector<PFontInstalled::Member>& members = installed->members.back();
        // The family stays listed even if none of its faces has a PostScript name; its member list
        // is then empty.
        if (face->postScriptName.empty())
            continue;
        bool seen = false;
        // The same face may be installed more than once; only the first with a given PostScript
        // name is kept.
        for (const PFontInstalled::Member& m : members)
            seen = seen || m.postScriptName == face->postScriptName;
        if (!seen)
            members.push_back(PFontInstalled::Member{face->postScriptName, face->styleName});
    }
    r.installed = installed;
    return r.installed;
}

const PFontInstalled::Member* PFontFamilyListMember(const PFontFamilyList* list, uint64_t index,
                                                    uint64_t member)
{
    // Both member getters rely on this check and return null for a null list or an index past
    // either end.
    if (!list || index >= list->installed->members.size())
        return nullptr;
    const std::vector<PFontInstalled::Member>& members = list->installed->members[index];
    return member < members.size() ? &members[member] : nullptr;
}

} // namespace

PFontFamilyList* PFontCopyInstalledFamilies()
{
    PFontRegistry& r = PFontRegistryGet();
    PFontFamilyList* list = new PFontFamilyList;
    std::lock_guard<std::mutex> guard(r.lock);
    // Every list shares the one listing made by the first call, so later calls cost only a
    // reference.
    list->installed = PFontLoadInstalledLocked(r);
    return list;
}

void PFontFamilyListRelease(const PFontFamilyList* list)
{
    if (list)
        const_cast<PFontFamilyList*>(list)->Release();
}

uint64_t PFontFamilyListGetCount(const PFontFamilyList* list)
{
    return list ? list->installed->names.size() : 0;
}

const char* PFontFamilyListGetName(const PFontFamilyList* list, uint64_t index)
{
    if (!list || index >= list->installed->names.size())
        return nullptr;
    return list->installed->names[index].c_str();
}

uint64_t PFontFamilyListGetMemberCount(const PFontFamilyList* list, uint64_t index)
{
    if (!list || index >= list->installed->members.size())
        return 0;
    return list->installed->members[index].size();
}

const char* PFontFamilyListGetMemberPostScriptName(const PFontFamilyList* list, uint64_t index,
                                                   uint64_t member)
{
    const PFontInstalled::Member* m = PFontFamilyListMember(list, index, member);
    return m ? m->postScriptName.c_str() : nullptr;
}

const char* PFontFamilyListGetMemberStyleName(const PFontFamilyList* list, uint64_t index,
                                              uint64_t member)
{
    const PFontInstalled::Member* m = PFontFamilyListMember(list, index, member);
    return m ? m->styleName.c_str() : nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
// Pango matches fonts ahead on a thread of its own; a match that ends after
// its font map is gone is never freed. That is Pango's, not ours, and the
// fast unwinder often sees no more of it than fontconfig's allocator.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpangoft2-1.0.so\nleak:libfontconfig.so\n";
}

// Whether such a match outlived its map depends on timing; the list of
// suppressions it would print at exit would make a program's output differ
// from run to run.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif
