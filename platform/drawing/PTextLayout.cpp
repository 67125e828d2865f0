/*
 * Lays out a text in one font within a container, measures it, draws it through Cairo or into a
 * PDF, and gives out glyph positions and outlines. Setters that change the layout mark results
 * stale; getters and drawing calls bring them up to date through EnsureSize, EnsureLines or
 * EnsureGlyphs, which end in Shape when nothing cached fits. Results stay in reference units until
 * a caller multiplies them by scale. Layouts on one thread share a cache of sizes and one of
 * shaped lines. Line records point into a Pango layout, which must stay referenced and must not be
 * shaped again while they are in use.
 */
#include "platform/drawing/PTextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PPDFWriterPrivate.h"
#include "platform/drawing/PPath.h"
#include "platform/drawing/PTextPrivate.h"

// Lines are shaped by Pango at the reference size and every result is
// scaled by size / reference, so that measures are exactly proportional to
// the size. Pango breaks the lines; which lines fit the container, where
// they sit and how they are drawn is decided here.

namespace {

// One line that fitted the container. top and baseline both count down from the container's top
// edge; x is negative when a centred or right-aligned line is wider than the container.
struct PTextLayoutLine {
    PangoLayoutLine* line = nullptr;  // owned by the Pango layout
    // Reference units, from the container's top-left corner.
    double x = 0, top = 0, height = 0, baseline = 0, width = 0;
};

// One glyph, kept even when its line did not fit the container; placed is then false and x and y
// stay 0.
struct PTextLayoutGlyph {
    uint64_t character = 0;
    double x = 0, y = 0;  // reference units
    bool placed = false;
};

constexpr double PTextLayoutPangoUnit = PANGO_SCALE;
// Widths beyond this many Pango units are taken as unbounded.
constexpr double PTextLayoutPangoLimit = INT_MAX / 4;
// Texts up to this length have their sizes remembered per thread.
constexpr size_t PTextLayoutCacheTextLimit = 256;
constexpr size_t PTextLayoutCacheEntries = 16384;
// Shaped lines kept per thread, for the texts a score draws again and
// again (names, numbers, markings): room for the bar numbers of a long
// score, since the cache starts over when full and a pass over more texts
// than it holds would shape every one of them again.
constexpr size_t PTextLayoutLineCacheEntries = 8192;
// Device sizes of the reference font beyond which glyphs are filled as
// paths (no glyph bitmaps that large) and beyond which nothing is drawn.
constexpr double PTextLayoutPathFontSize = 512;
constexpr double PTextLayoutMaxFontSize = 1.0e5;

// NaN and infinity count as unbounded, like a side of PTextLayoutUnbounded or more.
bool PTextLayoutIsBounded(double side)
{
    return std::isfinite(side) && side < PTextLayoutUnbounded;
}

bool PTextLayoutIsTruncating(PLineBreakMode mode)
{
    return mode == PLineBreakMode::TruncatingHead || mode == PLineBreakMode::TruncatingTail ||
           mode == PLineBreakMode::TruncatingMiddle;
}

// Wrapping and clipping modes give no ellipsis.
PangoEllipsizeMode PTextLayoutEllipsize(PLineBreakMode mode)
{
    switch (mode) {
    case PLineBreakMode::TruncatingHead: return PANGO_ELLIPSIZE_START;
    case PLineBreakMode::TruncatingTail: return PANGO_ELLIPSIZE_END;
    case PLineBreakMode::TruncatingMiddle: return PANGO_ELLIPSIZE_MIDDLE;
    default: return PANGO_ELLIPSIZE_NONE;
    }
}

// Adds the exact bit pattern to a cache key, so two sizes share an entry only when they are the
// same double, with no loss from printing digits. The key may hold zero bytes, which std::string
// keeps.
void PTextLayoutAppendBits(std::string& key, double v)
{
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    key.append(bytes, sizeof v);
}

// Lines shaped once and drawn by any layout of the same key; the Pango
// layout holds the lines and is never shaped again.
struct PTextLayoutShaped {
    PangoLayout* pango = nullptr;
    PangoContext* context = nullptr;
    // Copied into each layout that uses the entry. The PangoLayoutLine pointers inside stay good
    // only while the user holds a reference to pango.
    std::vector<PTextLayoutLine> lines;
    double usedX = 0, usedWidth = 0, usedHeight = 0;
};

// Each entry owns one reference to its Pango layout. Copying is deleted because two copies would
// both give back that same reference.
class PTextLayoutLineCache {
public:
    PTextLayoutLineCache() = default;
    PTextLayoutLineCache(const PTextLayoutLineCache&) = delete;
    PTextLayoutLineCache& operator=(const PTextLayoutLineCache&) = delete;
    ~PTextLayoutLineCache() { Clear(); }

    // An entry shaped in another Pango context is no hit, even with an equal key. The pointer
    // returned lasts only until the next Add, which may clear the map, so the caller copies what
    // it needs at once.
    const PTextLayoutShaped* Find(const std::string& key, PangoContext* context) const
    {
        const auto it = m_entries.find(key);
        return it != m_entries.end() && it->second.context == context ? &it->second : nullptr;
    }

    // Takes a reference of its own to the layout.
    void Add(const std::string& key, PTextLayoutShaped shaped)
    {
        if (m_entries.size() >= PTextLayoutLineCacheEntries)
            Clear();
        g_object_ref(shaped.pango);
        auto [it, added] = m_entries.emplace(key, std::move(shaped));
        if (!added) {
            g_object_unref(it->second.pango);
            it->second = std::move(shaped);
        }
    }

private:
    // Gives back the cache's references only. A PTextLayout that took its own reference from an
    // entry goes on drawing from it.
    void Clear()
    {
        for (auto& entry : m_entries)
            g_object_unref(entry.second.pango);
        m_entries.clear();
    }

    std::unordered_map<std::string, PTextLayoutShaped> m_entries;
};

// One cache per thread, built on first use and emptied when the thread ends, so no lock is needed
// around it.
PTextLayoutLineCache& PTextLayoutLines()
{
    thread_local PTextLayoutLineCache cache;
    return cache;
}

} // namespace

// The text, its attributes, and the results derived from them. The valid flags are separate
// because a size can be known without lines, and lines without glyphs.
struct PTextLayout::Impl {
    std::string text;
    // Counted in code points, not bytes.
    uint64_t characters = 0;
    PRef<PFont> font;
    PRef<PFont> defaultFont;
    PColor foreground;
    bool underline = false, strikethrough = false;
    bool strokeOn = false;
    PColor strokeColour;
    double strokeWidth = 0;
    PTextAlignment alignment = PTextAlignment::Natural;
    PLineBreakMode paragraphMode = PLineBreakMode::WordWrapping;
    PSize container{PTextLayoutUnbounded * 10, PTextLayoutUnbounded * 10};
    PLineBreakMode containerMode = PLineBreakMode::WordWrapping;

    // Results, in reference units.
    bool sizeValid = false;
    // While this is set, the pointers in lines lead into pango, so pango must not be released or
    // shaped without also clearing lines.
    bool linesValid = false;
    bool glyphsValid = false;
    double reference = PTextReferenceSize;
    double scale = 0;
    double usedX = 0, usedWidth = 0, usedHeight = 0;
    uint64_t lineCount = 0;
    PangoLayout* pango = nullptr;
    PangoContext* pangoContext = nullptr;
    // Face key and reference size last set on pango. It must be cleared whenever pango is
    // replaced, or Shape would leave the new layout without its font.
    std::string pangoFace;
    // The Pango layout is also the thread's cache's, which never shapes
    // it again: this layout takes a new one before it shapes.
    bool pangoShared = false;
    std::vector<PTextLayoutLine> lines;
    std::vector<PTextLayoutGlyph> glyphs;

    ~Impl()
    {
        if (pango)
            g_object_unref(pango);
    }

    // Needed after a change that can move or resize lines. Colour, underline, strikethrough and
    // stroke are applied at drawing time and do not call this.
    void Invalidate() { sizeValid = linesValid = glyphsValid = false; }

    // The font in effect. The 12 point system font stands in when none is set, and is created once
    // per layout. CacheKey and the decorations read defaultFont directly, so this must have run
    // before them.
    PFont* Font()
    {
        if (font)
            return font.Get();
        if (!defaultFont)
            defaultFont = PRef<PFont>::Adopt(PFontCreateSystemFont(12));
        return defaultFont.Get();
    }

    // The scale and reference size for the current text and font; false
    // when nothing is laid out at all.
    bool Prepare()
    {
        reference = PTextReferenceSizeForLength(text.size());
        scale = PFontGetPointSize(Font()) / reference;
        // Written as a negation so that a NaN scale is caught as well as zero and negative ones.
        // The empty result counts as valid, so later calls return at once.
        if (text.empty() || !(scale > 0)) {
            scale = 0;
            usedX = usedWidth = usedHeight = 0;
            lineCount = 0;
            lines.clear();
            glyphs.clear();
            sizeValid = linesValid = glyphsValid = true;
            return false;
        }
        return true;
    }

    // A container side in reference units; -1 for unbounded.
    double ReferenceSide(double side) const
    {
        if (!PTextLayoutIsBounded(side))
            return -1;
        // Needs a scale above 0, hence Prepare first. A negative side becomes 0. With a
        // PANGO_SCALE of 1024, sides of about 524288 reference units or more count as unbounded,
        // which keeps the later conversion to int in range.
        const double r = std::max(side, 0.0) / scale;
        return r * PTextLayoutPangoUnit < PTextLayoutPangoLimit ? r : -1;
    }

    // Holds what decides the shape of the lines. The point size enters through the reference
    // sides: 12 points in a width of 120 and 24 points in a width of 240 give the same side at the
    // same reference, so both can share one entry. Colour and decorations are left out because
    // they do not affect shaping.
    std::string CacheKey() const
    {
        std::string key = PFontGetFaceKey(font ? font.Get() : defaultFont.Get());
        key += '\x1e';
        key += static_cast<char>('0' + static_cast<int>(alignment));
        key += static_cast<char>('0' + static_cast<int>(paragraphMode));
        key += static_cast<char>('0' + static_cast<int>(containerMode));
        PTextLayoutAppendBits(key, reference);
        PTextLayoutAppendBits(key, ReferenceSide(container.width));
        PTextLayoutAppendBits(key, ReferenceSide(container.height));
        key += '\x1e';
        key += text;
        return key;
    }

    void EnsureSize()
    {
        if (sizeValid)
            return;
        // Runs even when the size will come from the cache, because scale is not stored there and
        // the callers multiply by it.
        if (!Prepare())
            return;
        // Long texts skip both caches and are shaped only to be measured; drawing them later
        // shapes them again.
        if (text.size() > PTextLayoutCacheTextLimit) {
            MeasureOnly();
            return;
        }
        PTextThreadState& ts = PTextThread();
        const std::string key = CacheKey();
        auto it = ts.sizes.find(key);
        if (it != ts.sizes.end()) {
            usedX = it->second.x;
            usedWidth = it->second.width;
            usedHeight = it->second.height;
            lineCount = it->second.lines;
            sizeValid = true;
            return;
        }
        // Texts measured are mostly drawn next: their lines are shaped once,
        // for both.
        EnsureLines();
        // The map starts over when full instead of dropping single entries; sizes already copied
        // into layouts are not affected.
        if (ts.sizes.size() >= PTextLayoutCacheEntries)
            ts.sizes.clear();
        ts.sizes.emplace(key, PTextCachedSize{usedX, usedWidth, usedHeight, lineCount});
    }

    void EnsureLines();
    void EnsureGlyphs();
    // The size without keeping the lines.
    void MeasureOnly();
    // Breaks the text into lines in the Pango layout; lastFace names the
    // face the layout was last given.
    void Shape(PangoLayout* layout, std::string& lastFace);
};

namespace {

// A Pango layout as every layout here is configured: lines placed by us
// (left, direction from the text).
PangoLayout* PTextLayoutNewPango(PangoContext* context)
{
    PangoLayout* pango = pango_layout_new(context);
    pango_layout_set_alignment(pango, PANGO_ALIGN_LEFT);
    pango_layout_set_auto_dir(pango, TRUE);
    return pango;
}

} // namespace

// Brings lines up to date, trying the thread's cache before shaping. It sets the size results too,
// so a draw without an earlier measure leaves both valid.
void PTextLayout::Impl::EnsureLines()
{
    if (linesValid)
        return;
    // Glyph positions are derived from lines and go stale with them. This comes before Prepare,
    // which sets the flag again when there is no text to lay out.
    glyphsValid = false;
    lines.clear();
    if (!Prepare())
        return;
    PTextThreadState& ts = PTextThread();
    // Without a Pango context nothing can be shaped. The layout then reports an empty result with
    // scale 0, which the drawing calls take as nothing to draw.
    if (!ts.context) {
        scale = 0;
        usedX = usedWidth = usedHeight = 0;
        lineCount = 0;
        sizeValid = linesValid = true;
        return;
    }
    const bool cacheable = text.size() <= PTextLayoutCacheTextLimit;
    std::string key;
    if (cacheable) {
        key = CacheKey();
        if (const PTextLayoutShaped* shaped = PTextLayoutLines().Find(key, ts.context)) {
            // The new reference is taken before the old one is given back, so the order is right
            // even when both are the same object.
            g_object_ref(shaped->pango);
            if (pango)
                g_object_unref(pango);
            pango = shaped->pango;
            pangoContext = ts.context;
            pangoFace.clear();
            pangoShared = true;
            lines = shaped->lines;
            usedX = shaped->usedX;
            usedWidth = shaped->usedWidth;
            usedHeight = shaped->usedHeight;
            lineCount = lines.size();
            sizeValid = linesValid = true;
            return;
        }
    }
    // A shared layout must not be shaped again: the cache and other PTextLayouts hold pointers to
    // its lines. In practice a layout is reused here for texts above the cache limit, which are
    // never shared.
    if (!pango || pangoContext != ts.context || pangoShared) {
        if (pango)
            g_object_unref(pango);
        pango = PTextLayoutNewPango(ts.context);
        pangoContext = ts.context;
        pangoFace.clear();
        pangoShared = false;
    }
    Shape(pango, pangoFace);
    linesValid = true;
    if (cacheable) {
        PTextLayoutShaped shaped;
        shaped.pango = pango;
        shaped.context = ts.context;
        shaped.lines = lines;
        shaped.usedX = usedX;
        shaped.usedWidth = usedWidth;
        shaped.usedHeight = usedHeight;
        PTextLayoutLines().Add(key, std::move(shaped));
        // From here on the cache holds these lines too, so the next change of text or size has to
        // start with a new Pango layout.
        pangoShared = true;
    }
}

void PTextLayout::Impl::MeasureOnly()
{
    PTextThreadState& ts = PTextThread();
    if (!ts.context) {
        EnsureLines();
        return;
    }
    // Sizes are shaped in the thread's own layout; the lines are not kept.
    if (!ts.measure)
        ts.measure = PTextLayoutNewPango(ts.context);
    Shape(ts.measure, ts.measureFace);
    // These records point into the thread's measuring layout, which the next long text shapes
    // again. Only the size results outlive this call.
    lines.clear();
    linesValid = glyphsValid = false;
}

// Needs a successful Prepare, because the container sides are divided by scale. Sets lines, the
// used sizes and sizeValid, but leaves linesValid to the caller, which knows whether the Pango
// layout will stay as it is.
void PTextLayout::Impl::Shape(PangoLayout* layout, std::string& lastFace)
{
    lines.clear();
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    std::string face = PFontGetFaceKey(Font());
    PTextLayoutAppendBits(face, reference);
    // The reference is part of the comparison because the font description is made at that size.
    // When neither has changed, a reused layout keeps its font.
    if (face != lastFace) {
        PangoFontDescription* d = PFontCreateDescription(Font(), reference);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
        lastFace = std::move(face);
    }

    const double width = ReferenceSide(container.width);
    const double height = ReferenceSide(container.height);
    // A width of 0 becomes 1 Pango unit: the container is still bounded and lines still break,
    // while -1 would mean no limit to Pango.
    const int pangoWidth =
        width >= 0 ? std::max(1, static_cast<int>(std::lround(width * PTextLayoutPangoUnit))) : -1;
    int layoutWidth = pangoWidth;
    int layoutHeight = -1;
    PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    switch (paragraphMode) {
    case PLineBreakMode::WordWrapping: wrap = PANGO_WRAP_WORD_CHAR; break;
    case PLineBreakMode::CharWrapping: wrap = PANGO_WRAP_CHAR; break;
    // Clipping drops Pango's width limit, so a paragraph stays on one line however long it is. The
    // container width still counts for alignment below.
    case PLineBreakMode::Clipping: layoutWidth = -1; break;
    default:
        // One line per paragraph, ellipsized.
        ellipsize = PTextLayoutEllipsize(paragraphMode);
        break;
    }
    // The container's truncation applies only when paragraphs wrap and both sides are bounded,
    // since Pango needs a width and a height to find the last line that fits. A truncating
    // paragraph mode takes precedence.
    if (!PTextLayoutIsTruncating(paragraphMode) && paragraphMode != PLineBreakMode::Clipping &&
        PTextLayoutIsTruncating(containerMode) && pangoWidth > 0 && height >= 0) {
        // The last line that fits ends in an ellipsis when text is left.
        ellipsize = PTextLayoutEllipsize(containerMode);
        layoutHeight = std::max(1, static_cast<int>(std::lround(height * PTextLayoutPangoUnit)));
    }
    // No hyphens where a word is broken. Only lines of a bounded width
    // break, and attributes cost time on every text, so they are set only
    // for those.
    const bool breaks = layoutWidth > 0;
    // A reused layout still has the attributes of its last text, so the list is changed only when
    // the need for it changes; setting null removes it.
    if (breaks != (pango_layout_get_attributes(layout) != nullptr)) {
        PangoAttrList* attributes = nullptr;
        if (breaks) {
            attributes = pango_attr_list_new();
            pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
        }
        pango_layout_set_attributes(layout, attributes);
        if (attributes)
            pango_attr_list_unref(attributes);
    }
    pango_layout_set_width(layout, layoutWidth);
    pango_layout_set_wrap(layout, wrap);
    pango_layout_set_ellipsize(layout, ellipsize);
    pango_layout_set_height(layout, layoutHeight);

    PangoLayoutIter* it = pango_layout_get_iter(layout);
    double widest = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        PTextLayoutLine l;
        // The iterator can be freed afterwards: the line belongs to the layout and lives until the
        // layout is changed or released.
        l.line = pango_layout_iter_get_line_readonly(it);
        l.top = logical.y / PTextLayoutPangoUnit;
        l.height = logical.height / PTextLayoutPangoUnit;
        l.width = logical.width / PTextLayoutPangoUnit;
        l.baseline = pango_layout_iter_get_baseline(it) / PTextLayoutPangoUnit;
        // A line must fit wholly; the allowance only absorbs rounding.
        if (height >= 0 && l.top + l.height > height + l.height * 1e-3 + 1e-9)
            break;
        widest = std::max(widest, l.width);
        lines.push_back(l);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);

    // In an unbounded container the widest kept line serves as the box, so shorter lines are
    // centred or right-aligned against it.
    const double box = width >= 0 ? width : widest;
    double left = 0, right = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        PTextLayoutLine& l = lines[i];
        // Negative when a line is wider than the box. A line of 60 in a box of 100 leaves 40, so x
        // is 20 centred and 40 on the right; a line of 120 gives -10 and -20.
        const double room = box - l.width;
        switch (alignment) {
        case PTextAlignment::Left: l.x = 0; break;
        case PTextAlignment::Center: l.x = room / 2; break;
        case PTextAlignment::Right: l.x = room; break;
        case PTextAlignment::Natural:
            l.x =
                pango_layout_line_get_resolved_direction(l.line) == PANGO_DIRECTION_RTL ? room : 0;
            break;
        }
        // The used span runs from the leftmost start to the rightmost end. Lines of 60 and 100
        // centred in 200 start at 70 and 50, which gives usedX 50 and usedWidth 100.
        left = i == 0 ? l.x : std::min(left, l.x);
        right = i == 0 ? l.x + l.width : std::max(right, l.x + l.width);
    }
    usedX = lines.empty() ? 0 : left;
    usedWidth = lines.empty() ? 0 : right - left;
    // Measured from the container's top to the bottom of the last kept line, so any space above
    // the first line is included.
    usedHeight = lines.empty() ? 0 : lines.back().top + lines.back().height;
    lineCount = lines.size();
    sizeValid = true;
}

// Lists the glyphs run by run from Pango's lines, including lines beyond the container. Within a
// line they run from left to right, so character indexes can descend in right-to-left text.
void PTextLayout::Impl::EnsureGlyphs()
{
    EnsureLines();
    if (glyphsValid)
        return;
    glyphsValid = true;
    glyphs.clear();
    if (!pango || scale == 0)
        return;
    // Byte offsets to character indexes.
    std::vector<uint64_t> characterAt(text.size() + 1, 0);
    uint64_t n = 0;
    for (size_t b = 0; b < text.size(); ++b) {
        // A byte of the form 10xxxxxx continues a character and takes the index of its lead byte.
        // For "aéb", four bytes long, the table is 0, 1, 1, 2, with 3 for the end.
        const bool lead = (static_cast<unsigned char>(text[b]) & 0xC0) != 0x80;
        characterAt[b] = lead ? n++ : (n ? n - 1 : 0);
    }
    characterAt[text.size()] = n;
    size_t index = 0;
    for (GSList* ls = pango_layout_get_lines_readonly(pango); ls; ls = ls->next, ++index) {
        PangoLayoutLine* line = static_cast<PangoLayoutLine*>(ls->data);
        // Line number index here is the same line as lines[index]; Pango's lines past the end of
        // lines did not fit.
        const bool placed = index < lines.size();
        double x = placed ? lines[index].x : 0;
        // The baseline's distance below the top of the glyph's own line, while x is measured from
        // the container's left edge.
        const double y = placed ? lines[index].baseline - lines[index].top : 0;
        for (GSList* rs = line->runs; rs; rs = rs->next) {
            const PangoGlyphItem* run = static_cast<const PangoGlyphItem*>(rs->data);
            const PangoGlyphString* g = run->glyphs;
            for (int i = 0; i < g->num_glyphs; ++i) {
                // log_clusters counts bytes from the start of the run's item, so the item's offset
                // is added to get a position in the whole text. Several glyphs of one cluster give
                // the same character.
                const size_t byte = std::min<size_t>(static_cast<size_t>(run->item->offset) +
                                                         static_cast<size_t>(g->log_clusters[i]),
                                                     text.size());
                PTextLayoutGlyph glyph;
                glyph.character = characterAt[byte];
                glyph.placed = placed;
                glyph.x = placed ? x : 0;
                glyph.y = y;
                glyphs.push_back(glyph);
                // Moves on by the advance width, so each glyph's x is its pen position; Pango's
                // own per-glyph offsets are not added.
                x += g->glyphs[i].geometry.width / PTextLayoutPangoUnit;
            }
        }
    }
}

PTextLayout::PTextLayout() : m_impl(new Impl) {}

PTextLayout::~PTextLayout()
{
    delete m_impl;
}

PTextLayout* PTextLayoutCreate()
{
    return new PTextLayout;
}

void PTextLayoutRelease(const PTextLayout* layout)
{
    if (layout)
        const_cast<PTextLayout*>(layout)->Release();
}

// Replaces the text and resets font, colour, decorations, stroke, alignment and paragraph mode, so
// those have to be set after this call. The container size and its line break mode are kept.
void PTextLayoutSetText(PTextLayout* layout, const char* text, uint64_t length)
{
    if (!layout)
        return;
    PTextLayout::Impl* l = layout->GetImpl();
    if (!text)
        length = 0;
    // A zero byte ends the text.
    if (length)
        length = strnlen(text, length);
    std::string valid;
    // Pango needs valid UTF-8; g_utf8_make_valid puts U+FFFD in place of bad bytes. The character
    // count and glyph indexes then refer to the repaired text, not to the caller's bytes.
    if (length && !g_utf8_validate_len(text, length, nullptr)) {
        gchar* fixed = g_utf8_make_valid(text, static_cast<gssize>(length));
        valid = fixed ? fixed : "";
        g_free(fixed);
    } else if (length) {
        valid.assign(text, length);
    }
    // Setting the same text again keeps the results. The new text was copied before this
    // assignment, so a pointer from PTextLayoutGetText may be passed in.
    if (valid != l->text) {
        l->text = std::move(valid);
        l->characters = static_cast<uint64_t>(
            g_utf8_strlen(l->text.data(), static_cast<gssize>(l->text.size())));
        l->Invalidate();
    }
    PTextLayoutSetFont(layout, nullptr);
    PTextLayoutSetForegroundColor(layout, PColor());
    PTextLayoutSetUnderline(layout, false);
    PTextLayoutSetStrikethrough(layout, false);
    PTextLayoutSetStroke(layout, false, PColor(), 0);
    PTextLayoutSetAlignment(layout, PTextAlignment::Natural);
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::WordWrapping);
}

const char* PTextLayoutGetText(const PTextLayout* layout)
{
    return layout ? layout->GetImpl()->text.c_str() : "";
}

uint64_t PTextLayoutGetCharacterCount(const PTextLayout* layout)
{
    return layout ? layout->GetImpl()->characters : 0;
}

// A null font selects the default one. Results are dropped only when the font in effect really
// differs, so another object for an equal font costs no new shaping.
void PTextLayoutSetFont(PTextLayout* layout, PFont* font)
{
    if (!layout)
        return;
    PTextLayout::Impl* l = layout->GetImpl();
    if (l->font.Get() == font)
        return;
    // Holds the old font through the comparison, because setting the new one may release the last
    // other reference to it.
    PRef<PFont> before;
    before.Set(l->Font());
    l->font.Set(font);
    if (!PFontIsEqual(before.Get(), l->Font()))
        l->Invalidate();
}

PFont* PTextLayoutGetFont(const PTextLayout* layout)
{
    return layout ? layout->GetImpl()->Font() : nullptr;
}

void PTextLayoutSetForegroundColor(PTextLayout* layout, PColor colour)
{
    if (layout)
        layout->GetImpl()->foreground = colour;
}

void PTextLayoutSetUnderline(PTextLayout* layout, bool underline)
{
    if (layout)
        layout->GetImpl()->underline = underline;
}

void PTextLayoutSetStrikethrough(PTextLayout* layout, bool strikethrough)
{
    if (layout)
        layout->GetImpl()->strikethrough = strikethrough;
}

void PTextLayoutSetStroke(PTextLayout* layout, bool on, PColor colour, double width)
{
    if (!layout)
        return;
    PTextLayout::Impl* l = layout->GetImpl();
    l->strokeOn = on;
    l->strokeColour = colour;
    l->strokeWidth = std::isfinite(width) ? width : 0;
}

void PTextLayoutSetAlignment(PTextLayout* layout, PTextAlignment alignment)
{
    if (!layout || layout->GetImpl()->alignment == alignment)
        return;
    layout->GetImpl()->alignment = alignment;
    layout->GetImpl()->Invalidate();
}

void PTextLayoutSetParagraphLineBreakMode(PTextLayout* layout, PLineBreakMode mode)
{
    if (!layout || layout->GetImpl()->paragraphMode == mode)
        return;
    layout->GetImpl()->paragraphMode = mode;
    layout->GetImpl()->Invalidate();
}

void PTextLayoutSetContainerSize(PTextLayout* layout, PSize size)
{
    if (!layout)
        return;
    PTextLayout::Impl* l = layout->GetImpl();
    if (l->container.width == size.width && l->container.height == size.height)
        return;
    l->container = size;
    l->Invalidate();
}

PSize PTextLayoutGetContainerSize(const PTextLayout* layout)
{
    return layout ? layout->GetImpl()->container : PSize();
}

void PTextLayoutSetContainerLineBreakMode(PTextLayout* layout, PLineBreakMode mode)
{
    if (!layout || layout->GetImpl()->containerMode == mode)
        return;
    layout->GetImpl()->containerMode = mode;
    layout->GetImpl()->Invalidate();
}

PLineBreakMode PTextLayoutGetContainerLineBreakMode(const PTextLayout* layout)
{
    return layout ? layout->GetImpl()->containerMode : PLineBreakMode::WordWrapping;
}

// The rectangle of the kept lines in the container's space. Its x can be above 0, or below 0 for
// lines wider than the container; its y is always 0.
PRect PTextLayoutGetUsedRect(PTextLayout* layout)
{
    if (!layout)
        return PRect();
    PTextLayout::Impl* l = layout->GetImpl();
    l->EnsureSize();
    return PRectMake(l->usedX * l->scale, 0, l->usedWidth * l->scale, l->usedHeight * l->scale);
}

// Counts the lines that fit, not those Pango broke the text into.
uint64_t PTextLayoutGetLineCount(PTextLayout* layout)
{
    if (!layout)
        return 0;
    layout->GetImpl()->EnsureSize();
    return layout->GetImpl()->lineCount;
}

uint64_t PTextLayoutGetGlyphCount(PTextLayout* layout)
{
    if (!layout)
        return 0;
    layout->GetImpl()->EnsureGlyphs();
    return layout->GetImpl()->glyphs.size();
}

// False also for a glyph whose line did not fit. In that case the character index is still written
// and the location is the origin, so a caller can tell it from an index out of range only by the
// glyph count.
bool PTextLayoutGetGlyph(PTextLayout* layout, uint64_t index, uint64_t* characterIndex,
                         PPoint* location)
{
    if (!layout)
        return false;
    PTextLayout::Impl* l = layout->GetImpl();
    l->EnsureGlyphs();
    if (index >= l->glyphs.size())
        return false;
    const PTextLayoutGlyph& g = l->glyphs[index];
    if (characterIndex)
        *characterIndex = g.character;
    if (location)
        *location = PPointMake(g.x * l->scale, g.y * l->scale);
    return g.placed;
}

namespace {

// Carries the layout and origin through the untyped callback argument. It lives on the stack of
// PTextLayoutDraw, so the pointer must not be kept.
struct PTextLayoutDrawJob {
    PTextLayout::Impl* layout;
    PPoint origin;
};

// Adds one rectangle per line and decoration to the current path, in reference units. Positions
// count up from the baseline while y grows downwards, hence the subtraction: an underline position
// of -10 puts the top edge 10 below the baseline.
void PTextLayoutAddDecorations(cairo_t* cr, const PTextLayout::Impl& l)
{
    const PFontFaceMetrics m =
        PFontGetReferenceMetrics(l.font ? l.font.Get() : l.defaultFont.Get());
    // The font metrics are for PTextReferenceSize, but the layout may use another reference that
    // depends on the text's length; this converts between the two.
    const double k = l.reference / PTextReferenceSize;
    for (const PTextLayoutLine& line : l.lines) {
        if (l.underline)
            cairo_rectangle(cr, line.x, line.baseline - m.underlinePosition * k, line.width,
                            m.underlineThickness * k);
        if (l.strikethrough)
            cairo_rectangle(cr, line.x, line.baseline - m.strikethroughPosition * k, line.width,
                            m.strikethroughThickness * k);
    }
}

// Keeps device coordinates where Cairo's fixed-point numbers hold them.
bool PTextLayoutLineOnDevice(cairo_t* cr, double x, double y)
{
    cairo_user_to_device(cr, &x, &y);
    return std::fabs(x) < PGCMaxCoordinate && std::fabs(y) < PGCMaxCoordinate;
}

// Draws the lines already shaped by PTextLayoutDraw. From the translate and scale on, coordinates
// are reference units relative to origin.
void PTextLayoutDrawCallback(cairo_t* cr, double alpha, void* info)
{
    const PTextLayoutDrawJob* job = static_cast<const PTextLayoutDrawJob*>(info);
    PTextLayout::Impl& l = *job->layout;
    const double k = l.scale;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The size of the font on the device. The root of the determinant is the matrix's mean scale,
    // and k times the reference is the point size, so 12 points under a zoom of 2 gives 24.
    const double fontSize = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx)) * k * l.reference;
    if (!std::isfinite(fontSize) || fontSize < 1e-3 || fontSize > PTextLayoutMaxFontSize)
        return;
    if (!PTextLayoutLineOnDevice(cr, job->origin.x, job->origin.y))
        return;
    cairo_translate(cr, job->origin.x, job->origin.y);
    cairo_scale(cr, k, k);
    const PColor& fg = l.foreground;
    cairo_set_source_rgba(cr, fg.red, fg.green, fg.blue, fg.alpha * alpha);
    const bool asPaths = l.strokeOn || fontSize > PTextLayoutPathFontSize;
    cairo_new_path(cr);
    for (const PTextLayoutLine& line : l.lines) {
        // Tested for each line by the start of its baseline, so a line too far out is skipped
        // while the others are drawn.
        if (!PTextLayoutLineOnDevice(cr, line.x, line.baseline))
            continue;
        cairo_move_to(cr, line.x, line.baseline);
        if (asPaths)
            pango_cairo_layout_line_path(cr, line.line);
        else
            pango_cairo_show_layout_line(cr, line.line);
    }
    // Bitmap glyphs were drawn line by line above, but outlines have gathered in one path, which
    // is now filled and stroked as a whole. The fill comes first so that the stroke lies on top,
    // and it keeps the path for the stroke.
    if (asPaths) {
        const bool fill = !l.strokeOn || l.strokeWidth <= 0;
        const bool stroke = l.strokeOn && l.strokeWidth != 0;
        if (fill)
            cairo_fill_preserve(cr);
        if (stroke) {
            const PColor& s = l.strokeColour;
            cairo_set_source_rgba(cr, s.red, s.green, s.blue, s.alpha * alpha);
            // In reference units, since the scale by k is in force. The percentage therefore
            // follows the font size.
            cairo_set_line_width(cr, std::fabs(l.strokeWidth) * l.reference / 100);
            cairo_stroke_preserve(cr);
        }
        // The glyph outlines must be gone before the decorations are added, or the fill below
        // would paint the glyphs again. Decorations take the foreground colour even when the text
        // is stroked.
        cairo_new_path(cr);
        cairo_set_source_rgba(cr, fg.red, fg.green, fg.blue, fg.alpha * alpha);
    }
    if (l.underline || l.strikethrough) {
        PTextLayoutAddDecorations(cr, l);
        cairo_fill(cr);
    }
}

// Copies Cairo's path (at the reference size) into a new path placed at
// origin.
PPath* PTextLayoutCopyPath(cairo_t* cr, const PTextLayout::Impl& l, PPoint origin)
{
    cairo_path_t* path = cairo_copy_path(cr);
    PPath* out = nullptr;
    if (path && path->status == CAIRO_STATUS_SUCCESS && path->num_data > 0) {
        out = PPathCreateMutable();
        // Scales reference units to points and then moves by origin, as the translate and scale do
        // when drawing.
        const PAffineTransform t = PAffineTransformMake(l.scale, 0, 0, l.scale, origin.x, origin.y);
        // An element's length counts its header and its points, so a curve takes 4 entries with
        // its points at d[1] to d[3].
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t* d = &path->data[i];
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO: PPathMoveToPoint(out, &t, d[1].point.x, d[1].point.y); break;
            case CAIRO_PATH_LINE_TO:
                PPathAddLineToPoint(out, &t, d[1].point.x, d[1].point.y);
                break;
            case CAIRO_PATH_CURVE_TO:
                PPathAddCurveToPoint(out, &t, d[1].point.x, d[1].point.y, d[2].point.x,
                                     d[2].point.y, d[3].point.x, d[3].point.y);
                break;
            case CAIRO_PATH_CLOSE_PATH: PPathCloseSubpath(out); break;
            }
        }
        // An empty path becomes null, so callers have just one case for nothing to draw. Otherwise
        // the caller owns the path.
        if (PPathIsEmpty(out)) {
            PPathRelease(out);
            out = nullptr;
        }
    }
    if (path)
        cairo_path_destroy(path);
    // The context is shared by the thread, so its path is emptied for the next user.
    cairo_new_path(cr);
    return out;
}

} // namespace

namespace {

// A PDF page takes the glyphs themselves, in fonts the document embeds;
// a font it cannot embed, stroked text and huge sizes go as outlines.
void PTextLayoutDrawPDF(PTextLayout* layout, PGC* gc, PPDFWriter* pdf, PPoint origin)
{
    PTextLayout::Impl& l = *layout->GetImpl();
    const PAffineTransform ctm = PGCGetCTM(gc);
    const double det = ctm.a * ctm.d - ctm.b * ctm.c;
    const double k = l.scale;
    const double fontSize = std::sqrt(std::fabs(det)) * k * l.reference;
    // The same size limits as for Cairo; a zero determinant would flatten the text to a line or a
    // point.
    if (!std::isfinite(det) || det == 0 || !std::isfinite(fontSize) || fontSize < 1e-3 ||
        fontSize > PTextLayoutMaxFontSize)
        return;
    auto onPage = [&](double x, double y) {
        const PPoint p = PPointApplyAffineTransform(PPoint{x, y}, ctm);
        return std::fabs(p.x) < PGCMaxCoordinate && std::fabs(p.y) < PGCMaxCoordinate;
    };
    if (!onPage(origin.x, origin.y))
        return;
    const double alpha = PGCGetAlpha(gc);
    PColor fg = l.foreground;
    fg.alpha *= alpha;
    bool asPaths = l.strokeOn || fontSize > PTextLayoutPathFontSize;
    // The choice holds for the whole text: one run in a font that cannot be embedded sends all
    // lines out as outlines.
    for (const PTextLayoutLine& line : l.lines)
        for (GSList* r = line.line->runs; r && !asPaths; r = r->next)
            asPaths = !pdf->CanEmbed(static_cast<PangoGlyphItem*>(r->data)->item->analysis.font);
    auto fillOnPage = [&](PPath* path, const PColor& colour) {
        if (!path)
            return;
        // Fill is given a path in page space, so the outline is copied through the matrix first.
        // The stroke below instead passes the matrix along, so that its width is still in the
        // units before the transform.
        PPath* page = PPathCreateMutable();
        PPathAddPath(page, &ctm, path);
        pdf->Fill(page, false, colour);
        PPathRelease(page);
    };
    if (asPaths) {
        // Lines are already valid here, so this call does not shape again, and the line pointers
        // used in this function stay good.
        PPath* outline = PTextLayoutCreateGlyphPath(layout, origin);
        if (!l.strokeOn || l.strokeWidth <= 0)
            fillOnPage(outline, fg);
        if (outline && l.strokeOn && l.strokeWidth != 0) {
            PPDFStrokeStyle style;
            // The factor k is needed here, unlike in the Cairo drawing, because the outline is
            // already scaled to points.
            style.width = std::fabs(l.strokeWidth) * l.reference / 100 * k;
            PColor s = l.strokeColour;
            s.alpha *= alpha;
            pdf->Stroke(outline, style, s, &ctm);
        }
        PPathRelease(outline);
    } else {
        // Each run is placed on its own, since a line can mix fonts. x adds up the run widths in
        // Pango units: after a first run of 2048 units, with a PANGO_SCALE of 1024, the next
        // starts 2 reference units further right, times k.
        for (const PTextLayoutLine& line : l.lines) {
            if (!onPage(origin.x + k * line.x, origin.y + k * line.baseline))
                continue;
            const char* text = pango_layout_get_text(line.line->layout);
            double x = 0;
            for (GSList* r = line.line->runs; r; r = r->next) {
                const PangoGlyphItem* run = static_cast<const PangoGlyphItem*>(r->data);
                const PAffineTransform runToPage = PAffineTransformConcat(
                    PAffineTransformMake(k, 0, 0, k, origin.x + k * (line.x + x / PANGO_SCALE),
                                         origin.y + k * line.baseline),
                    ctm);
                // The run's source bytes go along with its glyphs. Item offsets count from the
                // start of the layout's text, hence the pointer is taken from the layout that owns
                // the line.
                pdf->ShowGlyphRun(run->item->analysis.font, run->glyphs, text ? text + run->item->offset : nullptr,
                                  run->item->length, runToPage, fg);
                x += pango_glyph_string_get_width(run->glyphs);
            }
        }
    }
    if (l.underline || l.strikethrough) {
        PPath* decorations = PTextLayoutCreateDecorationPath(layout, origin);
        fillOnPage(decorations, fg);
        PPathRelease(decorations);
    }
}

} // namespace

// Both ways of drawing read lines and scale without checking them, so they are brought up to date
// here first. origin is where the container's top-left corner goes.
void PTextLayoutDraw(PTextLayout* layout, PGC* gc, PPoint origin)
{
    if (!layout || !gc || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return;
    PTextLayout::Impl* l = layout->GetImpl();
    l->EnsureLines();
    if (l->lines.empty() || l->scale == 0)
        return;
    if (PPDFWriter* pdf = PGCGetPDFWriter(gc)) {
        PTextLayoutDrawPDF(layout, gc, pdf, origin);
        return;
    }
    PTextLayoutDrawJob job{l, origin};
    PGCDrawWithCairo(gc, &PTextLayoutDrawCallback, &job);
}

// The outlines of all kept lines as one new path, or null when there is nothing to outline. The
// caller releases it.
PPath* PTextLayoutCreateGlyphPath(PTextLayout* layout, PPoint origin)
{
    if (!layout || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return nullptr;
    PTextLayout::Impl* l = layout->GetImpl();
    l->EnsureLines();
    cairo_t* cr = PTextThread().pathContext;
    if (l->lines.empty() || l->scale == 0 || !cr)
        return nullptr;
    // The thread's context may still have another matrix; with the identity, coordinates are plain
    // reference units, as PTextLayoutCopyPath expects.
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (const PTextLayoutLine& line : l->lines) {
        cairo_move_to(cr, line.x, line.baseline);
        pango_cairo_layout_line_path(cr, line.line);
    }
    return PTextLayoutCopyPath(cr, *l, origin);
}

// Underlines and strikethroughs as filled rectangles, kept apart from the glyph outlines because
// those may be stroked. Null when neither is set.
PPath* PTextLayoutCreateDecorationPath(PTextLayout* layout, PPoint origin)
{
    if (!layout || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return nullptr;
    PTextLayout::Impl* l = layout->GetImpl();
    l->EnsureLines();
    cairo_t* cr = PTextThread().pathContext;
    if (l->lines.empty() || l->scale == 0 || !cr || !(l->underline || l->strikethrough))
        return nullptr;
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    PTextLayoutAddDecorations(cr, *l);
    return PTextLayoutCopyPath(cr, *l, origin);
}

// Frees the shaped lines but keeps sizeValid and the used sizes, so measuring still answers at
// once and the next draw shapes again or takes the lines from the cache.
void PTextLayoutDiscardLines(PTextLayout* layout)
{
    if (!layout)
        return;
    PTextLayout::Impl* l = layout->GetImpl();
    l->lines.clear();
    l->glyphs.clear();
    l->linesValid = l->glyphsValid = false;
    // Gives back this layout's reference; lines the cache also holds stay there. lines was emptied
    // first because its entries point into this object.
    if (l->pango)
        g_object_unref(l->pango);
    l->pango = nullptr;
    l->pangoContext = nullptr;
    l->pangoShared = false;
}

// The size of a text in an unbounded container, where lines end only at paragraph breaks, so a
// text with such breaks gives the size of several lines.
PSize PTextMeasureLine(PFont* font, const char* text, uint64_t length)
{
    // One layout per thread is reused, so repeated measures create no new PTextLayout.
    thread_local PRef<PTextLayout> scratch = PRef<PTextLayout>::Adopt(PTextLayoutCreate());
    PTextLayout* layout = scratch.Get();
    // Has to come before the font, which setting the text resets. The container is set as well
    // because setting the text leaves it alone.
    PTextLayoutSetText(layout, text, length);
    PTextLayoutSetFont(layout, font);
    PTextLayoutSetContainerSize(layout,
                                PSizeMake(PTextLayoutUnbounded * 10, PTextLayoutUnbounded * 10));
    PTextLayoutSetContainerLineBreakMode(layout, PLineBreakMode::WordWrapping);
    const PRect used = PTextLayoutGetUsedRect(layout);
    return used.size;
}

bool PTextIsValidUTF8(const char* text, uint64_t length)
{
    if (!text)
        return length == 0;
    // A zero byte within length makes the text invalid here, whereas PTextLayoutSetText ends the
    // text at that byte.
    return g_utf8_validate_len(text, length, nullptr) != 0;
}

bool PTextIsLetter(uint32_t codePoint)
{
    return g_unichar_isalpha(static_cast<gunichar>(codePoint)) != 0;
}
