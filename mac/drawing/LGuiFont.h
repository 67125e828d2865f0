#pragma once

#include <cstdint>

#include "platform/drawing/PGeometry.h"

class LFontAttributes;
class LPaintContext;
class PFont;
class PView;

// Two size scales: points (the platform font's size) and font units, the
// library's integer sizes: n font units are n / R points, R being the line
// height of the system font over its point size (LMacFontSizeGetRatio).

// A style request of the font operations: take it from the source font,
// off, on.
enum LFontStyleValue : int32_t {
    kFontStyleFromSource = 0,
    kFontStyleOff = 1,
    kFontStyleOn = 2,
};

// The font a new paint context starts with.
enum LGuiFontPaintContextDefault { kLGuiFontPaintContextDefault };

// A platform font and the decorations that are not traits of it. Copying
// shares the (immutable) platform font and copies the flags.
class LGuiFont {
public:
    // No platform font; isSystemFont set.
    LGuiFont();
    // The system font at trunc(R x the system font size + 0.5) / R points.
    explicit LGuiFont(LGuiFontPaintContextDefault);
    // size in font units.
    LGuiFont(int size, bool bold, bool underline, bool italic, const char* face, bool strikeOut);
    // Never bold; weight 100 to 900. The third argument is not read.
    LGuiFont(int size, int weight, int unused, bool underline, bool italic, const char* face,
             bool strikeOut);
    LGuiFont(const LGuiFont& other);
    LGuiFont& operator=(const LGuiFont& other);
    ~LGuiFont();

    // Replaces the platform font by the face (family, else PostScript or
    // full name) at the size in points; weight 0 for none. A face that
    // cannot be had (or none, or ".AppleSystemUIFont") gives the system
    // font, bold and italic kept and the weight dropped.
    void CocoaFontCreate(const char* face, float points, bool bold, bool italic, int weight);
    // A font of factor x the control's point size (the system font size
    // without a control) in the face (a null face: the system font), each
    // style resolved against the control's font.
    void CreateFromControl(PView* control, float factor, const char* face, LFontStyleValue bold,
                           LFontStyleValue italic, LFontStyleValue underline,
                           LFontStyleValue strikeOut);
    // factor x the system font size in backing pixels of the view.
    void CreateFromDialog(PView* view, float factor, const char* face, LFontStyleValue bold,
                          LFontStyleValue italic, LFontStyleValue underline,
                          LFontStyleValue strikeOut);
    // The system font in backing pixels, bigger by delta font units.
    void CreateFromDialog(PView* view, int delta, bool bold, bool underline);

    void SetFont(const LGuiFont& source);
    // |size| font units.
    void SetSize(int size);
    void SetBold(bool bold);

    // 0 without a platform font.
    float GetPointSize() const;

    PFont* font = nullptr;  // owned reference
    bool isSystemFont = true;
    bool underline = false;
    bool strikeOut = false;
};

// A font constructed from another one.
class LGuiFontEx : public LGuiFont {
public:
    explicit LGuiFontEx(const LGuiFont& source);
};

// Gives a paint context back the font it had when the scope began; the
// font it has at the end becomes its previous font.
class LFontRestoreScope {
public:
    explicit LFontRestoreScope(LPaintContext& context);
    LFontRestoreScope(const LFontRestoreScope&) = delete;
    LFontRestoreScope& operator=(const LFontRestoreScope&) = delete;
    ~LFontRestoreScope();

private:
    LPaintContext& m_context;
    LGuiFont m_saved;
};

// The average character width and the line height, in points, of the
// system font at the system font size.
PSize LMacCharacterSize();
// R; 1.0 (and tried again next time) when the system font cannot be
// measured.
float LMacFontSizeGetRatio();
// pixels / R.
float LMacFontSizeFromPixels(int pixels);
// The context's font becomes 1.25 (large) or 0.85 times the size of its
// view's font; the old font becomes the previous font.
void SetFontSize(LPaintContext& context, bool large);
// The text (its first chars UTF-8 characters when chars >= 0) without its
// carriage returns and line feeds, measured in the font on one line and
// rounded up; 0 x 0 for nothing left.
void LGuiFontMeasureText(const LGuiFont& font, const char* text, int chars, int& width,
                         int& height);

// The ascent and descent of the request's family at its size taken as
// points, for size units 1, 2 and 4; 0 for other units.
float LFontAttributesGetAscent(const LFontAttributes& request);
float LFontAttributesGetDescent(const LFontAttributes& request);
