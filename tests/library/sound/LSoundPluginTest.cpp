// Plug-in descriptions and presets: sharing, saved chunks and settings.
#include <gtest/gtest.h>

#include <string>

#include "library/core/LSettings.h"
#include "library/sound/LSoundPlugin.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;
constexpr uint32_t kFileType = 0x504C4700;

// Writes chunks with the function, then loads them into info.
template <class F>
void LoadFrom(LSoundPluginInfo& info, F&& write)
{
    LSizedArray<unsigned char> bytes;
    {
        LOutputStreamByteArray stream(bytes);
        Writer writer;
        ASSERT_TRUE(writer.Open(stream, kFileType, 1));
        write(writer);
        ASSERT_TRUE(writer.Close());
    }
    LInputStreamBuffer in(bytes.Get(), bytes.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(in, kFileType));
    LSDFReaderChunkIterator<LInputStreamBuffer> it(reader);
    info.LoadFromSDF(reader, it);
}

} // namespace

TEST(LSoundPluginInfo, SavedDescriptionRoundTrips)
{
    LSoundPluginInfo original;
    const uint32_t component[5] = {1, 2, 3, 4, 5};
    original.CreateAUPluginInfo(component);
    ASSERT_NE(original.Get(), nullptr);
    original.Get()->SetName("Delay");
    LSoundPluginInfo loaded;
    LoadFrom(loaded, [&](Writer& writer) { ASSERT_TRUE(original.SaveToSDF(writer)); });
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded.GetPluginType(), kLSoundPluginAudioUnit);
    EXPECT_STREQ(loaded.Get()->GetName(), "Delay");
    // The manufacturer is the third of the five component numbers, so the value 3 also shows that
    // their order survived.
    EXPECT_EQ(static_cast<LSoundPluginInfoAU*>(original.Get())->componentManufacturer, 3u);
    LSoundPluginInfo copy(original);
    // Copying shares the description and raises its count to 2; nothing is duplicated.
    EXPECT_EQ(copy.Get(), original.Get());
    EXPECT_EQ(original.Get()->m_refs, 2);
}

TEST(LSoundPluginInfo, UnknownTypesAndOrderOfChunks)
{
    LSoundPluginInfo info;
    LoadFrom(info, [](Writer& writer) {
        // Type 7 is not known, so loading still creates a description, of the undefined kind.
        writer.WriteInt(kLSoundChunkPluginType, 7);
        writer.StartContainer(kLSoundChunkPluginInfo);
        writer.WriteString(kLSoundChunkPluginName, "Seven");
        writer.EndContainer(kLSoundChunkPluginInfo);
    });
    ASSERT_NE(info.Get(), nullptr);
    EXPECT_EQ(info.GetPluginType(), kLSoundPluginUndefined);
    EXPECT_NE(dynamic_cast<LSoundPluginInfoUndef*>(info.Get()), nullptr);

    LSoundPluginInfoBase* before = info.Get();
    LoadFrom(info, [](Writer& writer) {
        writer.StartContainer(kLSoundChunkPluginInfo);
        writer.WriteString(kLSoundChunkPluginName, "Late");
        writer.EndContainer(kLSoundChunkPluginInfo);
        writer.WriteInt(kLSoundChunkPluginType, 2);
    });
    // The type has to come before the description container. In the reverse order the load leaves
    // the object already held in place.
    EXPECT_EQ(info.Get(), before);
}

TEST(LSoundPluginInfo, TypeInSettingsIsNormalised)
{
    LSoundPluginInfoAU au;
    au.SaveToSettings("Effect1");
    LSoundPluginInfoUndef undef;
    undef.LoadFromSettings("Effect1");
    // Loading takes over the stored type even though the object is of the undefined class.
    EXPECT_EQ(undef.GetPluginType(), kLSoundPluginAudioUnit);
    // The key is the given prefix followed by "PluginType". The unknown number 9 is read back as
    // undefined.
    LSettingSetInt("Settings", "Effect2PluginType", 9);
    undef.LoadFromSettings("Effect2");
    EXPECT_EQ(undef.GetPluginType(), kLSoundPluginUndefined);
}

TEST(LSoundPluginPreset, DefaultPresetSharesAnUndefinedDescription)
{
    LSoundPluginPreset preset;
    char name[260] = "x";
    preset.GetPresetName(name);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(preset.IsValid());
    EXPECT_EQ(preset.GetPluginInfo().GetPluginType(), kLSoundPluginUndefined);
    LSoundPluginPreset other;
    other = preset;
    // Even a default preset holds an object, and assignment shares it: two holders, count 2.
    EXPECT_EQ(other.Get(), preset.Get());
    EXPECT_EQ(preset.Get()->m_refs, 2);
}

TEST(LSoundEffectsDialogBase, OkTextIsCut)
{
    LSoundEffectsDialogBase dialog;
    EXPECT_STREQ(dialog.GetOkButtonText(), "OK");
    const std::string longText(400, 'a');
    dialog.SetOkButtonText(longText.c_str());
    // The 400 characters are cut to 259, which with the terminator fill 260.
    EXPECT_EQ(std::string(dialog.GetOkButtonText()).size(), 259u);
}
