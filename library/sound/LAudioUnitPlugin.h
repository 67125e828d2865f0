#pragma once

#include <atomic>

#include "library/sound/LSoundPlugin.h"

struct PLv2PortInfo;

// The 20-byte component description, in host byte order.
struct LAudioComponentDescription {
    uint32_t componentType = 0;
    uint32_t componentSubType = 0;
    uint32_t componentManufacturer = 0;
    uint32_t componentFlags = 0;
    uint32_t componentFlagsMask = 0;
};
static_assert(sizeof(LAudioComponentDescription) == 20, "stored as 20 bytes");

constexpr uint32_t LFourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
constexpr uint32_t kLAudioUnitTypeEffect = LFourCC("aufx");
constexpr uint32_t kLAudioUnitTypeMusicDevice = LFourCC("aumu");
constexpr uint32_t kLAudioUnitSubTypeDLSSynth = LFourCC("dls ");
constexpr uint32_t kLAudioUnitManufacturerApple = LFourCC("appl");

// Chunks of an Audio Unit description and state.
enum : uint16_t {
    kLAudioUnitChunkDescription = 0x2004,
    kLAudioUnitChunkClassInfo = 0x2005,
    kLAudioUnitChunkPresetNumber = 0x2006,
    kLAudioUnitChunkPresetName = 0x2007,
    kLAudioUnitChunkURI = 0x2008, // the LV2 plug-in's URI
};

constexpr int kLAudioUnitURISize = 512;

// The components of the system: the LV2 effects (type 'aufx', subtype and
// maker from a stable hash of the URI) and the built-in General MIDI synth.
namespace LAudioUnitRegistry {
// The description that stands for an LV2 URI.
LAudioComponentDescription DescribeURI(const char* uri);
// The URI of the first installed effect matching type, subtype and maker
// (false when none); the synth matches with an empty URI.
bool FindComponent(const LAudioComponentDescription& description, char* uri);
// The component's name, "author: name" (or the name alone); false when no
// component matches.
bool CopyName(const LAudioComponentDescription& description, const char* uri, char* name);
bool IsSynth(const LAudioComponentDescription& description);
} // namespace LAudioUnitRegistry

class LAudioUnitPluginInfo : public LSoundPluginInfoBase {
public:
    LAudioUnitPluginInfo() { m_type = kLSoundPluginAudioUnit; }
    LAudioUnitPluginInfo(const LAudioUnitPluginInfo& other);

    // Stores the description (and the URI when given, which takes
    // precedence) and looks the component up.
    void Init(const LAudioComponentDescription& description, const char* uri = nullptr);

    LSoundProcess* GetPluginInstance() const override;
    void SaveToSettings(const char* prefix) const override;
    void LoadFromSettings(const char* prefix) override;
    bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) const override { return SaveChunks(writer); }
    void LoadFromSDF(LSDFReader<LInputStreamFile>& reader, LSDFReaderChunkIterator<LInputStreamFile>& it) override
    {
        LoadChunks(reader, it);
    }
    bool SaveToSDF(LSDFWriter<LOutputStreamByteArray>& writer) const override { return SaveChunks(writer); }
    void LoadFromSDF(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunkIterator<LInputStreamBuffer>& it) override
    {
        LoadChunks(reader, it);
    }
    bool IsValid() const override { return m_valid; }
    bool IsPluginAvailable() const override { return true; }
    bool IsInstrumentPlugin() const override { return m_description.componentType == kLAudioUnitTypeMusicDevice; }
    bool operator==(const LSoundPluginInfoBase& other) const override;
    bool operator!=(const LSoundPluginInfoBase& other) const override { return !(*this == other); }

    const LAudioComponentDescription& GetDescription() const { return m_description; }
    const char* GetURI() const { return m_uri; }

private:
    template <class W>
    bool SaveChunks(W& writer) const;
    template <class S>
    void LoadChunks(LSDFReader<S>& reader, LSDFReaderChunkIterator<S>& it);

    LAudioComponentDescription m_description;
    char m_uri[kLAudioUnitURISize] = {};
    bool m_valid = false;
};

// One preset: the unit's class-info property list as XML bytes.
class LAudioUnitPluginPreset : public LSoundPluginPresetBase {
public:
    LAudioUnitPluginPreset() = default;
    ~LAudioUnitPluginPreset() override;

    bool IsValid() const override { return m_data != nullptr; }
    bool SaveToFile(const char* path) override;
    bool LoadFromFile(const char* path) override;

    // Takes a copy of the bytes (none: the preset holds nothing).
    bool SetData(const char* bytes, uint64_t size);
    const char* GetData() const { return m_data; }
    uint64_t GetDataSize() const { return m_size; }
    void SetPluginInfo(const LSoundPluginInfo& info) { m_info = info; }

private:
    char* m_data = nullptr;
    uint64_t m_size = 0;
};

class LSRCAudioUnitPluginEffect;

// One hosted component: an LV2 effect, or the General MIDI synth. The
// parameters are the effect's control inputs; the effect source runs its
// own instance at the source's rate and reads the values atomically.
class LSPAudioUnitPlugin : public LSoundPlugin {
public:
    explicit LSPAudioUnitPlugin(const LSoundPluginInfo& info);
    ~LSPAudioUnitPlugin() override;

    LSoundSource OpenSource(LSoundSource& source) override;
    void GetName(char* name) override { LSoundCopyText(name, m_name, 260); }
    LSoundProcess* GetNewCopy() const override;
    bool IsValid() const override { return m_found && m_name[0] != 0 && !IsInstrument(); }
    int GetNumParameters() override { return m_paramCount; }
    void SetParameterByIndex(int index, void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) override;
    void GetParameterName(int index, char* name);
    bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) const override { return SaveState(writer); }
    bool SaveToSDF(LSDFWriter<LOutputStreamByteArray>& writer) const override { return SaveState(writer); }
    void LoadFromSDF(LSDFReader<LInputStreamFile>& reader, LSDFReaderChunkIterator<LInputStreamFile>& it) override
    {
        LoadState(reader, it);
    }
    void LoadFromSDF(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunkIterator<LInputStreamBuffer>& it) override
    {
        LoadState(reader, it);
    }
    int GetEditorType() override { return 0; }
    int GetNumPresets() override { return m_factoryCount; }
    void GetPresetsName(int index, char* name) override;
    void SetPreset(int index) override;
    int GetIndexInPreset() override { return m_factoryIndex; }
    void ResetToDefault() override;

    bool IsInstrument() const;
    const char* GetURI() const { return m_uri; }
    const LAudioComponentDescription& GetDescription() const { return m_description; }

    // The one channel pair of an effect: its audio inputs and outputs.
    int GetNumInputs() const { return m_audioIn; }
    int GetNumOutputs() const { return m_audioOut; }
    int GetNumOutputChannels() const { return IsInstrument() ? 2 : m_audioOut; }
    bool GetSupportedChannelArray(int* values, int capacity, int& count, bool inputs) const;
    int GetSupportedNumInputs(int channels) const;
    // Over the input counts of a pair table (negative: any, or up to -m).
    static int SupportedNumInputs(const int* inputs, int count, int channels);
    static int NumChannels(const int* values, int count);

    // A parameter by its port symbol, in the port's own units; false when
    // the plug-in has no such control input.
    bool SetParameterValue(const char* symbol, float value);
    bool GetParameterValue(const char* symbol, float& value) const;

    // Presets. The caller owns what these return.
    LAudioUnitPluginPreset* GetCurrentPresetData() const;
    LAudioUnitPluginPreset* GetCurrentPreset() const;
    bool SetCurrentPreset(const LSoundPluginPresetBase& preset);
    bool SavePresetToFile(const char* path) const;
    bool GetUserPresetDefaultFolder(char* folder) const;
    bool SavePresetToDefaultFolder(const char* name) const;
    bool DeletePreset(const char* name) const;
    // Fills at most capacity presets (owned by the caller), in the folder's
    // order; returns how many.
    int LoadUserPresets(LAudioUnitPluginPreset** presets, int capacity) const;
    bool IsPresetValid(const LSoundPluginPresetBase& preset) const;

    // For the effect source: the ports and the live control values.
    int GetPortCount() const { return m_portCount; }
    const PLv2PortInfo& GetPort(int index) const;
    float GetPortValue(int index) const { return m_values[index].load(std::memory_order_relaxed); }

private:
    void Init();
    void Clear();
    bool ApplyClassInfo(const char* bytes, uint64_t size);
    template <class W>
    bool SaveState(W& writer) const;
    template <class S>
    void LoadState(LSDFReader<S>& reader, LSDFReaderChunkIterator<S>& it);

    char m_name[260] = {};
    char m_uri[kLAudioUnitURISize] = {};
    LAudioComponentDescription m_description;
    bool m_found = false;
    PLv2PortInfo* m_ports = nullptr;
    std::atomic<float>* m_values = nullptr;
    int m_portCount = 0;
    int* m_params = nullptr; // port index of each parameter
    int m_paramCount = 0;
    int m_audioIn = 0, m_audioOut = 0;
    int m_factoryCount = 0;
    int m_factoryIndex = -1;
    char m_selectedPreset[260] = {};
    LAudioUnitPluginPreset* m_current = nullptr;
    LAudioUnitPluginPreset* m_default = nullptr;
};
