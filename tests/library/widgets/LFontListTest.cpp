/*
 * Compares the installed-font iterator and the font pull-down with the family list read straight
 * from the platform. The iterator tests also cover translation between PostScript and family names
 * and the search for bold and italic faces. They name Liberation and DejaVu fonts, which therefore
 * must be installed where the tests run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "library/widgets/LFontList.h"
#include "mac/controls/LControlKinds.h"
#include "platform/drawing/PFont.h"
#include "platform/controls/PPopUpButton.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

std::vector<std::string> PlatformFamilies()
{
    std::vector<std::string> out;
    PFontFamilyList* list = PFontCopyInstalledFamilies();
    // The names are copied into strings, so they stay valid after the list is released.
    for (uint64_t i = 0; i < PFontFamilyListGetCount(list); ++i)
        out.emplace_back(PFontFamilyListGetName(list, i));
    PFontFamilyListRelease(list);
    return out;
}

bool MoveTo(LFontsInstalledIterator& it, const char* family)
{
    // Starts over at the first family, so calls may come in any order: DejaVu Math TeX Gyre sorts
    // before DejaVu Sans but is looked up after it.
    it.CreateList();
    do {
        if (std::strcmp(*it, family) == 0)
            return true;
    } while (it.Next());
    return false;
}

} // namespace

TEST(LFontListTest, IteratorListsEveryFamilyOnceInByteOrder)
{
    const std::vector<std::string> expected = PlatformFamilies();
    ASSERT_FALSE(expected.empty());
    LFontsInstalledIterator it;
    std::vector<std::string> names;
    // A new iterator already stands on the first family; calling Next first would skip it.
    do
        names.emplace_back(*it);
    while (it.Next());
    EXPECT_EQ(names.size(), expected.size());
    // Strictly ascending order also rules out duplicates. With equal counts and each expected name
    // found, both lists hold the same families.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
    for (const std::string& name : expected)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_FALSE(it.Next());
    EXPECT_STREQ(*it, "");
}

TEST(LFontListTest, PostScriptNamesAndFamiliesTranslate)
{
    LFontsInstalledIterator it;
    const char* ps = it.GetPostScriptName("Liberation Sans");
    ASSERT_NE(ps, nullptr);
    EXPECT_STREQ(ps, "LiberationSans"); // the regular face stands for the family
    EXPECT_STREQ(it.GetFontName(ps), "Liberation Sans");
    EXPECT_STREQ(it.GetFontName("DejaVuSerif-BoldItalic"), "DejaVu Serif");
    // Lookups are exact: a name that differs just in case is as unknown as an empty one, and the
    // answer is null.
    for (const char* none : {"", "NoSuchFace", "liberationsans"})
        EXPECT_EQ(it.GetFontName(none), nullptr) << none;
    for (const char* none : {"", "No Such Family", "liberation sans"})
        EXPECT_EQ(it.GetPostScriptName(none), nullptr) << none;
    EXPECT_EQ(it.GetFontName(nullptr), nullptr);
    EXPECT_EQ(it.GetPostScriptName(nullptr), nullptr);
}

TEST(LFontListTest, FamiliesReportTheirBoldAndItalicFaces)
{
    LFontsInstalledIterator it;
    ASSERT_TRUE(MoveTo(it, "DejaVu Sans"));
    EXPECT_TRUE(it.HasBoldStyle());
    EXPECT_TRUE(it.HasItalicStyle());
    ASSERT_TRUE(MoveTo(it, "DejaVu Math TeX Gyre"));
    EXPECT_FALSE(it.HasBoldStyle());
    EXPECT_FALSE(it.HasItalicStyle());
    EXPECT_TRUE(LMacFontFamilyHasTrait("Liberation Serif", kFontTraitBold | kFontTraitItalic));
    EXPECT_FALSE(LMacFontFamilyHasTrait("No Such Family", kFontTraitBold));
    EXPECT_FALSE(LMacFontFamilyHasTrait("", kFontTraitBold));
}

class LFontListControlTest : public LMacWindowFixture {};

TEST_F(LFontListControlTest, FillsThePullDownWithEveryFamilyInItsOwnFont)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(600, 400, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    LCocoaPullDownListImpl* list = window.AddPullDownList(20, 10, 10, 200, 24);
    // This entry must be gone afterwards, since the count has to equal the number of families.
    window.PDLAddString(20, "old entry");
    LFontListControl().Init(20, &window);

    const std::vector<std::string> expected = PlatformFamilies();
    ASSERT_EQ(window.PDLGetCount(20), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list->GetItemTitleAtIndex(static_cast<int>(i)), expected[i]);
        // The list ignores case, unlike the iterator's byte order, which puts Z before a. Names
        // equal but for case may stand side by side, hence LE and not LT.
        if (i > 0) {
            EXPECT_LE(strcasecmp(expected[i - 1].c_str(), expected[i].c_str()), 0);
        }
    }
    // Each entry previews its family.
    for (long i = 1; i < list->GetNumberOfItems(); ++i) {
        PMenuItem* item = list->ItemAtIndex(i);
        ASSERT_NE(item->GetTitleFont(), nullptr) << item->GetTitle();
        EXPECT_STREQ(PFontGetFamilyName(item->GetTitleFont()), item->GetTitle());
    }
    // A window without that list is left alone.
    FontListPopulate(99, &window);
    FontListPopulate(20, nullptr);
}
