#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LStringList.h"

class LMacWindow;
class PFontFamilyList;

// The installed font families, sorted by bytes, with the faces of each:
// lookups between family names and PostScript names, and whether a family
// has bold or italic faces.
class LFontsInstalledIterator {
public:
    LFontsInstalledIterator();
    LFontsInstalledIterator(const LFontsInstalledIterator&) = delete;
    LFontsInstalledIterator& operator=(const LFontsInstalledIterator&) = delete;
    ~LFontsInstalledIterator();

    // The list made again from the installed fonts; starts at the first.
    void CreateList();
    // False once past the last family.
    bool Next();
    // The current family; "" past the end or with no font installed.
    const char* operator*() const;

    bool HasBoldStyle() const;
    bool HasItalicStyle() const;

    // The family with a face of exactly this PostScript name; null for an
    // empty or unknown name. Valid while the iterator lives.
    const char* GetFontName(const char* postScriptName) const;
    // The PostScript name of the family's first face; null for an empty or
    // unknown family or one without faces.
    const char* GetPostScriptName(const char* family) const;

private:
    void AddFontToList(const char* family);

    LList<LStringListableTemplate<char>> m_list;
    LStringListableTemplate<char>* m_current = nullptr;
    // Family names to their faces, in the order the platform lists them.
    PFontFamilyList* m_families = nullptr;
};

// The traits masks of LMacFontFamilyHasTrait.
enum : uint32_t {
    kFontTraitItalic = 1,
    kFontTraitBold = 2,
};

// Whether a face of the family (named family, a space, style) has every
// trait of the mask.
bool LMacFontFamilyHasTrait(const char* family, uint32_t mask);

// Fills the window's pull-down list of the id with every installed family,
// each entry shown in its own font, without regard to letter case.
void FontListPopulate(int id, LMacWindow* window);

class LFontListControl {
public:
    void Init(int id, LMacWindow* window) { FontListPopulate(id, window); }
};
