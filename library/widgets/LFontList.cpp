/*
 * Lists the installed font families and answers questions about their faces. The iterator holds
 * the platform's list, which the lookups by name search, and a sorted copy of the family names,
 * which Next and operator* walk; CreateList fills both and puts the position on the first name.
 * The trait test and FontListPopulate use neither and fetch a fresh list from the platform on each
 * call.
 */
#include "library/widgets/LFontList.h"

#include <cstring>
#include <new>

#include "library/core/LString.h"
#include "mac/controls/LControlKinds.h"
#include "mac/windows/LMacWindow.h"
#include "platform/drawing/PFont.h"

namespace {

// The index of the family with exactly this name; the count when none.
uint64_t LFontListFindFamily(const PFontFamilyList* families, const char* family)
{
    const uint64_t n = PFontFamilyListGetCount(families);
    for (uint64_t i = 0; i < n; ++i)
        if (std::strcmp(PFontFamilyListGetName(families, i), family) == 0)
            return i;
    return n;
}

} // namespace

LFontsInstalledIterator::LFontsInstalledIterator()
{
    CreateList();
}

LFontsInstalledIterator::~LFontsInstalledIterator()
{
    PFontFamilyListRelease(m_families);
}

void LFontsInstalledIterator::CreateList()
{
    m_list.Clear();
    // Names handed out by GetFontName and GetPostScriptName come from this list, so do not keep
    // them across a call of CreateList.
    PFontFamilyListRelease(m_families);
    m_families = PFontCopyInstalledFamilies();
    const uint64_t n = PFontFamilyListGetCount(m_families);
    for (uint64_t i = 0; i < n; ++i)
        AddFontToList(PFontFamilyListGetName(m_families, i));
    m_list.Sort();
    // Set only after the sort, since sorting can change which node is the head.
    m_current = m_list.GetHead();
}

void LFontsInstalledIterator::AddFontToList(const char* family)
{
    if (!family)
        return;
    for (LStringListableTemplate<char>* e = m_list.GetHead(); e; e = e->next)
        if (std::strcmp(e->GetString(), family) == 0)
            return;
    LStringListableTemplate<char>* node = new (std::nothrow) LStringListableTemplate<char>(family);
    if (node)
        m_list.AddHead(node);
}

// The iterator already stands on the first family, so read before advancing: with two families
// Next returns true once and then false, and a loop that begins with Next misses the first.
bool LFontsInstalledIterator::Next()
{
    if (m_current)
        m_current = m_current->next;
    return m_current != nullptr;
}

const char* LFontsInstalledIterator::operator*() const
{
    return m_current ? m_current->GetString() : "";
}

// Past the end the family name is empty, for which the trait test answers false.
bool LFontsInstalledIterator::HasBoldStyle() const
{
    return LMacFontFamilyHasTrait(**this, kFontTraitBold);
}

bool LFontsInstalledIterator::HasItalicStyle() const
{
    return LMacFontFamilyHasTrait(**this, kFontTraitItalic);
}

const char* LFontsInstalledIterator::GetFontName(const char* postScriptName) const
{
    if (!postScriptName || !*postScriptName)
        return nullptr;
    const uint64_t n = PFontFamilyListGetCount(m_families);
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t faces = PFontFamilyListGetMemberCount(m_families, i);
        for (uint64_t k = 0; k < faces; ++k)
            if (std::strcmp(PFontFamilyListGetMemberPostScriptName(m_families, i, k), postScriptName) == 0)
                return PFontFamilyListGetName(m_families, i);
    }
    return nullptr;
}

const char* LFontsInstalledIterator::GetPostScriptName(const char* family) const
{
    if (!family || !*family)
        return nullptr;
    const uint64_t i = LFontListFindFamily(m_families, family);
    return PFontFamilyListGetMemberPostScriptName(m_families, i, 0);
}

bool LMacFontFamilyHasTrait(const char* family, uint32_t mask)
{
    if (!family || !*family)
        return false;
    PFontFamilyList* families = PFontCopyInstalledFamilies();
    const uint64_t i = LFontListFindFamily(families, family);
    const uint64_t faces = PFontFamilyListGetMemberCount(families, i);
    bool found = false;
    for (uint64_t k = 0; k < faces && !found; ++k) {
        LStringLongTemplate<char> name(family);
        name.Append(' ');
        name.Append(PFontFamilyListGetMemberStyleName(families, i, k));
        PFont* font = PFontCreateWithName(name.GetString(), PFontGetSystemFontSize(), 0, false, 0);
        // One face must carry the whole mask: with mask 3, a bold face with traits 2 and a
        // separate italic one with traits 1 do not add up, since 2 & 3 is 2. A face that cannot be
        // created is passed over.
        found = font && (PFontGetSymbolicTraits(font) & mask) == mask;
        PFontRelease(font);
    }
    PFontFamilyListRelease(families);
    return found;
}

void FontListPopulate(int id, LMacWindow* window)
{
    if (!window)
        return;
    // Emptied first, so filling the list again does not double its entries.
    window->PDLClear(id);
    LCocoaPullDownListImpl* list = window->GetPullDownListImpl(id);
    if (!list)
        return;
    // The platform lists the families without regard to letter case.
    PFontFamilyList* families = PFontCopyInstalledFamilies();
    const uint64_t n = PFontFamilyListGetCount(families);
    for (uint64_t i = 0; i < n; ++i) {
        const char* family = PFontFamilyListGetName(families, i);
        list->AddItemWithFont(family, family);
    }
    PFontFamilyListRelease(families);
}
