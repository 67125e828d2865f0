// The preset store: the built-in list in its order, user presets sorted
// by name, names unique across both, built-in presets never changed.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/model/MVStringTuning.h"

namespace {

std::vector<std::string> UserNames(const MVStringTuningPresets& presets)
{
    std::vector<std::string> names;
    for (const MVStringTuningPreset* p = presets.GetUserPresets(); p; p = p->next)
        names.push_back(p->name);
    return names;
}

TEST(MVStringTuningPresets, BuiltInListInItsOrder)
{
    const MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    std::vector<const MVStringTuningPreset*> all;
    for (const MVStringTuningPreset* p = presets.GetBuiltInPresets(); p; p = p->next)
        all.push_back(p);
    ASSERT_EQ(all.size(), 33u);
    EXPECT_STREQ(all[0]->name, "Dulcimer - DAA");
    EXPECT_STREQ(all[32]->name, "Gamba");
    const MVStringTuningPreset* standard = all[2];
    EXPECT_STREQ(standard->name, "Guitar - Standard");
    EXPECT_TRUE(standard->tuning == MVStringTuningPresets::GetInitialTuning(24, 6));
    const MVStringTuningPreset* steel = all[15];
    EXPECT_EQ(steel->tuning.stringCount, 10u);
    EXPECT_EQ(steel->tuning.GetStringPitch(9), 56u);
    EXPECT_EQ(all[30]->tuning.setting, 255u);
    EXPECT_EQ(all[30]->tuning.highestFret, 12u);
}

TEST(MVStringTuningPresets, UserPresetsAddRenameDelete)
{
    MVStringTuningPresets presets;
    const MVStringTuningProps four = MVStringTuningPresets::GetInitialTuning(33, 4);
    bool exists = true;
    EXPECT_TRUE(presets.AddPreset("b", four, exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(presets.AddPreset("B", four, exists));
    EXPECT_TRUE(presets.AddPreset("a", four, exists));
    EXPECT_EQ(UserNames(presets), (std::vector<std::string>{"B", "a", "b"})) << "by bytes";

    // Refusals: a name in use (built-in or user), no name, no strings.
    EXPECT_FALSE(presets.AddPreset("Mandolin", four, exists));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(presets.AddPreset("a", four, exists));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(presets.AddPreset("", four, exists));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(presets.AddPreset(nullptr, four, exists));
    MVStringTuningProps none;
    EXPECT_FALSE(presets.AddPreset("c", none, exists));
    // A long name is cut to 259 bytes.
    const std::string longName(400, 'z');
    EXPECT_TRUE(presets.AddPreset(longName.c_str(), four, exists));
    bool builtIn = true;
    const MVStringTuningPreset* cut = presets.FindPreset(longName.substr(0, 259).c_str(), builtIn);
    ASSERT_NE(cut, nullptr);
    EXPECT_FALSE(builtIn);
    EXPECT_EQ(std::strlen(cut->name), 259u);

    const MVStringTuningPreset* b = presets.FindPreset("b", builtIn);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(presets.RenamePreset(b, "0"));
    EXPECT_EQ(UserNames(presets).front(), "0");
    EXPECT_FALSE(presets.RenamePreset(b, ""));
    const MVStringTuningPreset* lute = presets.FindPreset("Lute", builtIn);
    ASSERT_NE(lute, nullptr);
    EXPECT_TRUE(builtIn);
    EXPECT_FALSE(presets.RenamePreset(lute, "Theorbo"));
    EXPECT_FALSE(presets.DeletePreset("Lute"));
    EXPECT_STREQ(lute->name, "Lute");

    EXPECT_TRUE(presets.DeletePreset("0"));
    EXPECT_FALSE(presets.DeletePreset("0"));
    EXPECT_FALSE(presets.DeletePreset(nullptr));
    EXPECT_EQ(presets.FindPreset("0", builtIn), nullptr);
    EXPECT_EQ(presets.FindPreset("", builtIn), nullptr);
}

} // namespace
