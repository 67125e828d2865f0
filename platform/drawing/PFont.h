#pragma once

#include <cstdint>

#include "platform/core/PObject.h"

// Fonts of the platform's text system: a family, a face (weight and
// slant) and a size in points. One point is one pixel at backing scale 1:
// text is laid out at 72 dpi without hinting, so that every measure scales
// exactly with the size. A font is immutable once made and may be shared
// between threads.
//
// Sizes: the absolute value is used; a size that is not a number gives 0
// (text of size 0 measures and draws nothing) and sizes are capped at
// PFontMaxPointSize.

enum : uint32_t {
    PFontItalicTrait = 1,
    PFontBoldTrait = 2,
};

constexpr double PFontMaxPointSize = 1.0e9;

class PFont : public PObject {
public:
    struct Impl;
    explicit PFont(Impl* impl) : m_impl(impl) {}
    Impl* GetImpl() const { return m_impl; }

protected:
    ~PFont() override;

private:
    Impl* m_impl;
};

// The size of the standard interface font, in points.
double PFontGetSystemFontSize();

// The interface font (the desktop's sans-serif family), plain or bold. The
// label font is the same family.
PFont* PFontCreateSystemFont(double size);
PFont* PFontCreateBoldSystemFont(double size);
PFont* PFontCreateLabelFont(double size);

// A face of an installed family with the symbolic traits; with hasWeight,
// weight (-1 thinnest, 0 regular, +1 heaviest) decides the weight instead of
// the bold trait. Names that fontconfig binds as metric-compatible aliases
// (Arial for Liberation Sans) count as the family. Null when no installed
// family has the name.
PFont* PFontCreateWithFamily(const char* family, double size, uint32_t traits, bool hasWeight,
                             double weight);
// The installed face whose PostScript or full name is name (letter case
// ignored), with the traits added. Null when there is none.
PFont* PFontCreateWithName(const char* name, double size, uint32_t traits, bool hasWeight,
                           double weight);

PFont* PFontRetain(PFont* font);
void PFontRelease(const PFont* font);

// The same face at another size; null without a font.
PFont* PFontCreateCopyWithSize(const PFont* font, double size);
// The font with traits added and removed; the font itself (with one more
// reference) when that changes nothing. Null without a font.
PFont* PFontCreateCopyWithTraits(PFont* font, uint32_t add, uint32_t remove);

double PFontGetPointSize(const PFont* font);           // 0
const char* PFontGetFamilyName(const PFont* font);     // ""
uint32_t PFontGetSymbolicTraits(const PFont* font);    // 0
int PFontGetWeight(const PFont* font);                 // 400; CSS weights 100 to 1000
bool PFontIsSystemFont(const PFont* font);             // false
// Same family, face and size (two null fonts are equal).
bool PFontIsEqual(const PFont* a, const PFont* b);

// Metrics at the font's size, in points: distances above and below the
// baseline, and their sum, the height of one line of text.
double PFontGetAscent(const PFont* font);      // 0
double PFontGetDescent(const PFont* font);     // 0
double PFontGetLineHeight(const PFont* font);  // 0

// The family names of the installed fonts, sorted without regard to case,
// each once.
class PFontFamilyList;
PFontFamilyList* PFontCopyInstalledFamilies();
void PFontFamilyListRelease(const PFontFamilyList* list);
uint64_t PFontFamilyListGetCount(const PFontFamilyList* list);           // 0
const char *PFontFamilyListGetName(const PFontFamilyList *list,
                                   uint64_t index); // null past the end
// The faces of a family of the list, the regular upright one first: each
// with its PostScript name and style name ("Bold", "Italic" ...). Null past
// the end.
uint64_t PFontFamilyListGetMemberCount(const PFontFamilyList* list, uint64_t index);  // 0
const char* PFontFamilyListGetMemberPostScriptName(const PFontFamilyList* list, uint64_t index,
                                                   uint64_t member);
const char* PFontFamilyListGetMemberStyleName(const PFontFamilyList* list, uint64_t index,
                                              uint64_t member);
