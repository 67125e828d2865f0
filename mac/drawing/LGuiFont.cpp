/*
 * Creates, copies and measures fonts on top of the platform's. Pixel sizes become points by
 * division by one ratio, the line height of the system font over its point size, which is cached
 * for all threads. The creating constructors and the control and dialog creators end in
 * CocoaFontCreate, which falls back to the system font when a face is absent or not found. Each
 * LGuiFont owns a reference to its platform font, and copies share that font by retaining it.
 */
#include "mac/drawing/LGuiFont.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "library/core/LCharsets.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PTextLayout.h"

namespace {

// The ratio, 0 until measured. Paint contexts are made on worker threads
// too, so the cached value is atomic.
std::atomic<float> gLGuiFontRatio{0.0f};

// The backing scale of a view's window, else of the main screen.
float LGuiFontBackingScale(PView* view)
{
    return static_cast<float>(LMacWindow::GetBackingScaleFactor(view));
}

float LGuiFontSystemSize()
{
    return static_cast<float>(PFontGetSystemFontSize());
}

bool LGuiFontResolveStyle(LFontStyleValue value, bool fromSource)
{
    if (value == kFontStyleOn)
        return true;
    if (value == kFontStyleOff)
        return false;
    return fromSource;
}

// The request's family at its size taken as points; null for units that
// name no real size.
PFont* LGuiFontCreateForMetrics(const LFontAttributes& request)
{
    if (request.sizeUnit != LFontAttributes::kUnitPoints &&
        request.sizeUnit != LFontAttributes::kUnitPixels &&
        request.sizeUnit != LFontAttributes::kUnitContext)
        return nullptr;
    LGuiFont f;
    f.CocoaFontCreate(request.GetFamily(), request.size, false, false, 0);
    PFont* font = f.font;
    // Ownership passes to the caller; without this the destructor of f would release the font
    // being returned.
    f.font = nullptr;
    return font;
}

} // namespace

LGuiFont::LGuiFont() = default;

LGuiFont::LGuiFont(LGuiFontPaintContextDefault)
{
    const float r = LMacFontSizeGetRatio();
    // Rounds the system size to whole pixels, then goes back to points: with ratio 1.2 and size
    // 13, 15.6 becomes 16 and the font gets 13.33 points.
    CocoaFontCreate(nullptr, std::trunc(r * LGuiFontSystemSize() + 0.5f) / r, false, false, 0);
}

LGuiFont::LGuiFont(int size, bool bold, bool underline_, bool italic, const char* face,
                   bool strikeOut_)
    : underline(underline_), strikeOut(strikeOut_)
{
    CocoaFontCreate(face, static_cast<float>(size) / LMacFontSizeGetRatio(), bold, italic, 0);
}

LGuiFont::LGuiFont(int size, int weight, int, bool underline_, bool italic, const char* face,
                   bool strikeOut_)
    : underline(underline_), strikeOut(strikeOut_)
{
    CocoaFontCreate(face, static_cast<float>(size) / LMacFontSizeGetRatio(), false, italic, weight);
}

LGuiFont::LGuiFont(const LGuiFont& other)
{
    SetFont(other);
}

LGuiFont& LGuiFont::operator=(const LGuiFont& other)
{
    SetFont(other);
    return *this;
}

LGuiFont::~LGuiFont()
{
    PFontRelease(font);
}

void LGuiFont::CocoaFontCreate(const char* face, float points, bool bold, bool italic, int weight)
{
    PFontRelease(font);
    font = nullptr;
    if (face && *face && std::strcmp(face, ".AppleSystemUIFont") != 0) {
        isSystemFont = false;
        const uint32_t traits = (italic ? PFontItalicTrait : 0u) | (bold ? PFontBoldTrait : 0u);
        // Weight 100 gives -1, 500 gives 0, 900 gives +1.
        const double weightTrait = (weight - 100) / 800.0 * 2 - 1;
        // Weight 400 gives -0.25. Weight 0 gives -1.25, outside the scale, and is passed with the
        // flag false.
        font = PFontCreateWithFamily(face, points, traits, weight != 0, weightTrait);
        if (!font)
            font = PFontCreateWithName(face, points, traits, weight != 0, weightTrait);
        if (font)
            return;
    }
    // Reached as well when neither lookup finds the face, so the flag tells what was made and not
    // what was asked for.
    isSystemFont = true;
    font = bold ? PFontCreateBoldSystemFont(points) : PFontCreateLabelFont(points);
    if (italic) {
        PFont* slanted = PFontCreateCopyWithTraits(font, PFontItalicTrait, 0);
        PFontRelease(font);
        font = slanted;
    }
}

// Only size and styles come from the control; the face is the caller's, and a null one gives the
// system font. A control font of 12 points with factor 1.25 makes 15.
void LGuiFont::CreateFromControl(PView* control, float factor, const char* face,
                                 LFontStyleValue bold, LFontStyleValue italic,
                                 LFontStyleValue underline_, LFontStyleValue strikeOut_)
{
    LGuiFont source;
    if (control)
        LMacWindow::GetControlFont(control, source);
    const bool have = source.font != nullptr;
    const uint32_t traits = have ? PFontGetSymbolicTraits(source.font) : 0;
    const bool b = LGuiFontResolveStyle(bold, (traits & PFontBoldTrait) != 0);
    const bool i = LGuiFontResolveStyle(italic, (traits & PFontItalicTrait) != 0);
    underline = LGuiFontResolveStyle(underline_, have && source.underline);
    strikeOut = LGuiFontResolveStyle(strikeOut_, have && source.strikeOut);
    const float points = (have ? source.GetPointSize() : LGuiFontSystemSize()) * factor;
    CocoaFontCreate(face, points, b, i, 0);
}

void LGuiFont::CreateFromDialog(PView* view, float factor, const char* face, LFontStyleValue bold,
                                LFontStyleValue italic, LFontStyleValue underline_,
                                LFontStyleValue strikeOut_)
{
    // With a null control, styles left to the source come out off and the size starts from the
    // system's: 13 points at scale 2 and factor 1 make 26.
    CreateFromControl(nullptr, factor * LGuiFontBackingScale(view), face, bold, italic, underline_,
                      strikeOut_);
}

void LGuiFont::CreateFromDialog(PView* view, int delta, bool bold, bool underline_)
{
    underline = underline_;
    // delta is in pixels and is not scaled: 6 at ratio 1.2 adds 5 points to the scaled system
    // size.
    CocoaFontCreate(nullptr,
                    static_cast<float>(delta) / LMacFontSizeGetRatio() +
                        LGuiFontBackingScale(view) * LGuiFontSystemSize(),
                    bold, false, 0);
}

void LGuiFont::SetFont(const LGuiFont& source)
{
    if (this == &source)
        return;
    // Two objects can share one platform font, so the new reference is taken before the old one is
    // dropped.
    PFont* kept = PFontRetain(source.font);
    PFontRelease(font);
    font = kept;
    isSystemFont = source.isSystemFont;
    underline = source.underline;
    strikeOut = source.strikeOut;
}

void LGuiFont::SetSize(int size)
{
    if (!font)
        return;
    // The sign of the size is ignored: -18 and 18 at ratio 1.2 both give 15 points.
    PFont *sized = PFontCreateCopyWithSize(font, std::fabs(static_cast<double>(size)) /
                                                     LMacFontSizeGetRatio());
    PFontRelease(font);
    font = sized;
}

void LGuiFont::SetBold(bool bold)
{
    if (!font)
        return;
    PFont *converted =
        PFontCreateCopyWithTraits(font, bold ? PFontBoldTrait : 0u, bold ? 0u : PFontBoldTrait);
    // The conversion can hand back the same font with a reference added; dropping that one leaves
    // the original count.
    if (converted == font) {
        PFontRelease(converted);
        return;
    }
    PFontRelease(font);
    font = converted;
}

float LGuiFont::GetPointSize() const
{
    return static_cast<float>(PFontGetPointSize(font));
}

LGuiFontEx::LGuiFontEx(const LGuiFont& source)
{
    if (source.font)
        SetFont(source);
}

LFontRestoreScope::LFontRestoreScope(LPaintContext& context) : m_context(context)
{
    m_saved.SetFont(context.font);
}

LFontRestoreScope::~LFontRestoreScope()
{
    // The order matters: the font used inside the scope is recorded in previousFont before the
    // saved one replaces it.
    m_context.previousFont.SetFont(m_context.font);
    m_context.font.SetFont(m_saved);
}

PSize LMacCharacterSize()
{
    // 26 + 26 + 10 characters make the 62 of the mean width; sizeof minus 1 leaves out the
    // terminating zero.
    static const char kSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    PFont* font = PFontCreateSystemFont(PFontGetSystemFontSize());
    const PSize size = PTextMeasureLine(font, kSample, sizeof kSample - 1);
    PFontRelease(font);
    return PSizeMake(size.width / 62, size.height);
}

float LMacFontSizeGetRatio()
{
    // Relaxed order is enough, as the float guards no other data; threads that race here each
    // measure and store their own result.
    const float cached = gLGuiFontRatio.load(std::memory_order_relaxed);
    if (cached > 0)
        return cached;
    const float s = LGuiFontSystemSize();
    // The fallback of 1 is not stored, so a later call measures again.
    if (std::fabs(s) <= FLT_EPSILON)
        return 1.0f;
    const float ratio = static_cast<float>(LMacCharacterSize().height) / s;
    if (!(std::fabs(ratio) > FLT_EPSILON))
        return 1.0f;
    gLGuiFontRatio.store(ratio, std::memory_order_relaxed);
    return ratio;
}

float LMacFontSizeFromPixels(int pixels)
{
    return static_cast<float>(pixels) / LMacFontSizeGetRatio();
}

void SetFontSize(LPaintContext& context, bool large)
{
    // Saved first, since CreateFromControl overwrites context.font. A control font of 12 points
    // becomes 15 when large, else 10.2.
    context.previousFont.SetFont(context.font);
    context.font.CreateFromControl(context.view, large ? 1.25f : 0.85f, nullptr,
                                   kFontStyleFromSource, kFontStyleFromSource, kFontStyleFromSource,
                                   kFontStyleFromSource);
}

void LGuiFontMeasureText(const LGuiFont& font, const char* text, int chars, int& width,
                         int& height)
{
    width = height = 0;
    if (!text)
        return;
    // chars counts UTF-8 characters, not bytes; a negative value takes the whole text.
    const uint64_t bytes =
        chars >= 0 ? LCharsetsUTF8CharIndexToByteIndex(text, static_cast<uint64_t>(chars))
                   : tstrlen(text);
    LStringLongTemplate<char> copy(text, 0, bytes);
    // Line breaks are dropped: the text is measured as one line.
    char* p = copy.GetBuffer();
    uint64_t kept = 0;
    // Compacts in place: kept never passes i, so no byte is overwritten before it is read. "ab",
    // CR, LF, "cd" leaves 4 bytes.
    for (uint64_t i = 0; p && i < copy.GetLength(); ++i)
        if (p[i] != 13 && p[i] != 10)
            p[kept++] = p[i];
    copy.SetLength(kept);
    if (kept == 0)
        return;
    LPaintContext context;
    context.font.SetFont(font);
    float w = 0, h = 0;
    LPaintSurface::MeasureText(context, w, h, copy.GetString(), LBoundingBox2T<float>{0, 0, 0, 0},
                               LDrawTextFormat::GenericTypographic());
    // Rounded up so that a fraction still gets its pixel: 41.2 becomes 42.
    width = LPaintTruncate(std::ceil(w));
    height = LPaintTruncate(std::ceil(h));
}

float LFontAttributesGetAscent(const LFontAttributes& request)
{
    // The font is made for this one query and released again; nothing is cached between calls.
    PFont* font = LGuiFontCreateForMetrics(request);
    const float ascent = static_cast<float>(PFontGetAscent(font));
    PFontRelease(font);
    return ascent;
}

float LFontAttributesGetDescent(const LFontAttributes& request)
{
    PFont* font = LGuiFontCreateForMetrics(request);
    const float descent = static_cast<float>(PFontGetDescent(font));
    PFontRelease(font);
    return descent;
}

float LFontAttributes::GetAscent() const
{
    return LFontAttributesGetAscent(*this);
}

float LFontAttributes::GetDescent() const
{
    return LFontAttributesGetDescent(*this);
}
