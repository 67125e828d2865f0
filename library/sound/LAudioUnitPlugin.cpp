// The Audio Unit host on LV2: descriptions, presets and the plug-in.
#include "library/sound/LAudioUnitPlugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/LFile.h"
#include "library/core/LFolder.h"
#include "library/core/LSettings.h"
#include "library/sound/LAudioUnitSources.h"
#include "library/sound/LSoundConvertChannels.h"
#include "platform/sound/PLv2.h"
#include "platform/core/PPlist.h"

namespace {

constexpr const char* kSynthName = "Duveziz: General MIDI Synth";
constexpr uint64_t kMaxPresetFile = 16u << 20;

uint64_t HashURI(const char* uri)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a: stable across runs and builds
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(uri); p && *p; ++p) {
        hash ^= *p;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool SameComponent(const LAudioComponentDescription& a, const LAudioComponentDescription& b)
{
    return a.componentType == b.componentType && a.componentSubType == b.componentSubType &&
           a.componentManufacturer == b.componentManufacturer;
}

// A growing text buffer for the property lists we write.
struct TextBuffer {
    char* data = nullptr;
    uint64_t size = 0, capacity = 0;
    bool failed = false;
    ~TextBuffer() { std::free(data); }
    void Append(const char* text, uint64_t n)
    {
        if (failed)
            return;
        if (size + n + 1 > capacity) {
            uint64_t grown = capacity ? capacity * 2 : 1024;
            while (grown < size + n + 1)
                grown *= 2;
            char* bigger = static_cast<char*>(std::realloc(data, grown));
            if (!bigger) {
                failed = true;
                return;
            }
            data = bigger;
            capacity = grown;
        }
        std::memcpy(data + size, text, n);
        size += n;
        data[size] = 0;
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void AppendEscaped(const char* text)
    {
        for (const char* p = text; *p; ++p) {
            switch (*p) {
            case '&': Append("&amp;"); break;
            case '<': Append("&lt;"); break;
            case '>': Append("&gt;"); break;
            default: Append(p, 1);
            }
        }
    }
    void Key(const char* key)
    {
        Append("\t<key>");
        AppendEscaped(key);
        Append("</key>\n");
    }
    void Integer(const char* key, int64_t value)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "\t<integer>%lld</integer>\n", static_cast<long long>(value));
        Key(key);
        Append(text);
    }
    void String(const char* key, const char* value)
    {
        Key(key);
        Append("\t<string>");
        AppendEscaped(value);
        Append("</string>\n");
    }
};

// Reads a whole regular file (no links followed, capped); the caller frees.
char* ReadWholeFile(const char* path, uint64_t& size)
{
    size = 0;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxPresetFile) {
        ::close(fd);
        return nullptr;
    }
    char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(st.st_size) + 1));
    uint64_t got = 0;
    while (bytes && got < static_cast<uint64_t>(st.st_size)) {
        const ssize_t n = ::read(fd, bytes + got, static_cast<size_t>(st.st_size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<uint64_t>(n);
    }
    ::close(fd);
    if (!bytes || got != static_cast<uint64_t>(st.st_size)) {
        std::free(bytes);
        return nullptr;
    }
    bytes[got] = 0;
    size = got;
    return bytes;
}

// Writes through a temporary file beside the target, then renames.
bool WriteFileAtomic(const char* path, const char* bytes, uint64_t size, bool replace)
{
    char temp[1100];
    if (std::snprintf(temp, sizeof(temp), "%s.XXXXXX", path) >= static_cast<int>(sizeof(temp)))
        return false;
    const int fd = mkstemp(temp);
    if (fd < 0)
        return false;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    uint64_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<uint64_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = replace ? ::rename(temp, path) == 0 : ::link(temp, path) == 0;
    ::unlink(temp);
    return ok;
}

PRef<PDictionary> ParseDictionary(const char* bytes, uint64_t size)
{
    PRef<PObject> object = PPlistCreateFromXMLData(bytes, static_cast<size_t>(size), nullptr);
    PRef<PDictionary> dictionary;
    dictionary.Set(dynamic_cast<PDictionary*>(object.Get()));
    return dictionary;
}

int64_t DictionaryInteger(const PDictionary* dictionary, const char* key)
{
    int64_t value = 0;
    if (!PNumberGetInteger(dynamic_cast<const PNumber*>(PDictionaryGetValue(dictionary, key)), &value))
        return 0;
    return value;
}

} // namespace

// --- Registry ---

LAudioComponentDescription LAudioUnitRegistry::DescribeURI(const char* uri)
{
    const uint64_t hash = HashURI(uri);
    LAudioComponentDescription description;
    description.componentType = kLAudioUnitTypeEffect;
    description.componentSubType = static_cast<uint32_t>(hash);
    description.componentManufacturer = static_cast<uint32_t>(hash >> 32);
    return description;
}

bool LAudioUnitRegistry::IsSynth(const LAudioComponentDescription& d)
{
    return d.componentType == kLAudioUnitTypeMusicDevice && d.componentSubType == kLAudioUnitSubTypeDLSSynth &&
           d.componentManufacturer == kLAudioUnitManufacturerApple;
}

bool LAudioUnitRegistry::FindComponent(const LAudioComponentDescription& description, char* uri)
{
    uri[0] = 0;
    if (IsSynth(description))
        return true;
    if (description.componentType != kLAudioUnitTypeEffect)
        return false;
    const int count = PLv2GetPluginCount();
    char candidate[kLAudioUnitURISize];
    for (int i = 0; i < count; ++i) {
        if (PLv2GetPluginURI(i, candidate, sizeof(candidate)) && SameComponent(DescribeURI(candidate), description)) {
            LSoundCopyText(uri, candidate, kLAudioUnitURISize);
            return true;
        }
    }
    return false;
}

bool LAudioUnitRegistry::CopyName(const LAudioComponentDescription& description, const char* uri, char* name)
{
    name[0] = 0;
    if (IsSynth(description)) {
        LSoundCopyText(name, kSynthName, 260);
        return true;
    }
    char plugin[260], author[260];
    if (!uri || !*uri || !SameComponent(DescribeURI(uri), description) ||
        !PLv2GetPluginNames(uri, plugin, sizeof(plugin), author, sizeof(author)))
        return false;
    if (author[0]) {
        char joined[600];
        std::snprintf(joined, sizeof(joined), "%s: %s", author, plugin);
        LSoundCopyText(name, joined, 260);
    } else
        LSoundCopyText(name, plugin, 260);
    return name[0] != 0;
}

// --- Description ---

LAudioUnitPluginInfo::LAudioUnitPluginInfo(const LAudioUnitPluginInfo& other)
{
    LSoundCopyText(m_name, other.m_name, sizeof(m_name));
    m_type = other.m_type;
    m_description = other.m_description;
    LSoundCopyText(m_uri, other.m_uri, sizeof(m_uri));
    m_valid = other.m_valid;
}

void LAudioUnitPluginInfo::Init(const LAudioComponentDescription& description, const char* uri)
{
    m_description = description;
    m_name[0] = 0;
    m_valid = false;
    char found[kLAudioUnitURISize] = {};
    if (uri && *uri && SameComponent(LAudioUnitRegistry::DescribeURI(uri), description) &&
        PLv2GetPortCount(uri) >= 0)
        LSoundCopyText(found, uri, sizeof(found));
    else if (!LAudioUnitRegistry::FindComponent(description, found))
        found[0] = 0;
    if (found[0] || LAudioUnitRegistry::IsSynth(description))
        LSoundCopyText(m_uri, found, sizeof(m_uri));
    else if (uri)
        LSoundCopyText(m_uri, uri, sizeof(m_uri)); // kept, so that saving it again keeps it
    m_valid = (found[0] || LAudioUnitRegistry::IsSynth(description)) &&
              LAudioUnitRegistry::CopyName(description, found, m_name);
    if (!m_valid)
        m_name[0] = 0;
}

LSoundProcess* LAudioUnitPluginInfo::GetPluginInstance() const
{
    LAudioUnitPluginInfo* copy = new (std::nothrow) LAudioUnitPluginInfo(*this);
    if (!copy)
        return nullptr;
    LSoundPluginInfo shared(copy);
    if (!copy->IsValid())
        return nullptr;
    return new (std::nothrow) LSPAudioUnitPlugin(shared);
}

bool LAudioUnitPluginInfo::operator==(const LSoundPluginInfoBase& other) const
{
    if (other.GetPluginType() != kLSoundPluginAudioUnit)
        return false;
    const LAudioUnitPluginInfo* info = dynamic_cast<const LAudioUnitPluginInfo*>(&other);
    if (info)
        return SameComponent(info->m_description, m_description);
    const LSoundPluginInfoAU* plain = dynamic_cast<const LSoundPluginInfoAU*>(&other);
    return plain && plain->componentType == m_description.componentType &&
           plain->componentSubType == m_description.componentSubType &&
           plain->componentManufacturer == m_description.componentManufacturer;
}

void LAudioUnitPluginInfo::SaveToSettings(const char* prefix) const
{
    const char* p = prefix ? prefix : "";
    char key[260];
    const struct {
        const char* name;
        int value;
    } values[] = {{"PluginType", m_type},
                  {"Type", static_cast<int>(m_description.componentType)},
                  {"SubType", static_cast<int>(m_description.componentSubType)},
                  {"componentManufacturer", static_cast<int>(m_description.componentManufacturer)}};
    for (const auto& v : values) {
        std::snprintf(key, sizeof(key), "%s%s", p, v.name);
        LSettingSetInt("Settings", key, v.value);
    }
    std::snprintf(key, sizeof(key), "%sURI", p);
    LUserSettingSetString("Settings", key, m_uri);
}

void LAudioUnitPluginInfo::LoadFromSettings(const char* prefix)
{
    const char* p = prefix ? prefix : "";
    char key[260];
    LAudioComponentDescription d = m_description;
    std::snprintf(key, sizeof(key), "%sType", p);
    d.componentType = static_cast<uint32_t>(LUserSettingGet<int>("Settings", key, 0));
    std::snprintf(key, sizeof(key), "%sSubType", p);
    d.componentSubType = static_cast<uint32_t>(LUserSettingGet<int>("Settings", key, 0));
    std::snprintf(key, sizeof(key), "%scomponentManufacturer", p);
    d.componentManufacturer = static_cast<uint32_t>(LUserSettingGet<int>("Settings", key, 0));
    std::snprintf(key, sizeof(key), "%sURI", p);
    char uri[kLAudioUnitURISize] = {};
    LUserSettingGetString("Settings", key, "", uri);
    Init(d, uri);
}

template <class W>
bool LAudioUnitPluginInfo::SaveChunks(W& writer) const
{
    return writer.StartContainer(kLSoundChunkPluginInfo) && SaveBase(writer) &&
           writer.EndContainer(kLSoundChunkPluginInfo) &&
           writer.WriteBlob(kLAudioUnitChunkDescription, &m_description, sizeof(m_description)) &&
           writer.WriteString(kLAudioUnitChunkURI, m_uri);
}

template <class S>
void LAudioUnitPluginInfo::LoadChunks(LSDFReader<S>& reader, LSDFReaderChunkIterator<S>& it)
{
    LAudioComponentDescription d = m_description;
    char uri[kLAudioUnitURISize] = {};
    for (; it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& chunk = it.GetChunk();
        if (chunk.GetID() == kLAudioUnitChunkDescription) {
            LSizedArray<unsigned char> bytes;
            if (chunk.ReadData(bytes) && bytes.GetSize() >= sizeof(d))
                std::memcpy(&d, bytes.Get(), sizeof(d));
        } else if (chunk.GetID() == kLAudioUnitChunkURI) {
            LStringLongTemplate<char> text;
            if (chunk.ReadString(text))
                LSoundCopyText(uri, text.GetString(), sizeof(uri));
        } else if (chunk.GetID() == kLSoundChunkPluginInfo && chunk.IsContainer()) {
            LSDFReaderChunkIterator<S> inner(reader, chunk);
            LoadLevel(inner);
        } else {
            chunk.Skip();
        }
    }
    Init(d, uri);
}

// --- Preset ---

LAudioUnitPluginPreset::~LAudioUnitPluginPreset() { std::free(m_data); }

bool LAudioUnitPluginPreset::SetData(const char* bytes, uint64_t size)
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    if (!bytes)
        return true;
    m_data = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!m_data)
        return false;
    std::memcpy(m_data, bytes, static_cast<size_t>(size));
    m_data[size] = 0;
    m_size = size;
    return true;
}

bool LAudioUnitPluginPreset::SaveToFile(const char* path)
{
    if (!m_data || !path || !*path)
        return false;
    return WriteFileAtomic(path, m_data, m_size, true);
}

bool LAudioUnitPluginPreset::LoadFromFile(const char* path)
{
    SetData(nullptr, 0);
    uint64_t size = 0;
    char* bytes = path ? ReadWholeFile(path, size) : nullptr;
    if (!bytes)
        return false;
    std::free(m_data);
    m_data = bytes;
    m_size = size;
    PRef<PDictionary> dictionary = ParseDictionary(m_data, m_size);
    if (!dictionary)
        return false;
    LAudioComponentDescription d;
    d.componentManufacturer = static_cast<uint32_t>(DictionaryInteger(dictionary.Get(), "manufacturer"));
    d.componentType = static_cast<uint32_t>(DictionaryInteger(dictionary.Get(), "type"));
    d.componentSubType = static_cast<uint32_t>(DictionaryInteger(dictionary.Get(), "subtype"));
    char uri[kLAudioUnitURISize] = {};
    PStringGetUTF8(dynamic_cast<const PString*>(PDictionaryGetValue(dictionary.Get(), "uri")), uri, sizeof(uri),
                   nullptr);
    LAudioUnitPluginInfo* info = new (std::nothrow) LAudioUnitPluginInfo;
    if (info) {
        info->Init(d, uri);
        m_info = LSoundPluginInfo(info);
    }
    return true;
}

// --- Plug-in ---

LSPAudioUnitPlugin::LSPAudioUnitPlugin(const LSoundPluginInfo& info)
{
    m_info = info;
    m_flag = false;
    m_number = 0;
    m_dirty = false;
    Init();
}

LSPAudioUnitPlugin::~LSPAudioUnitPlugin() { Clear(); }

void LSPAudioUnitPlugin::Clear()
{
    delete[] m_ports;
    delete[] m_values;
    delete[] m_params;
    m_ports = nullptr;
    m_values = nullptr;
    m_params = nullptr;
    m_portCount = m_paramCount = m_audioIn = m_audioOut = m_factoryCount = 0;
    m_factoryIndex = -1;
    m_name[0] = m_uri[0] = 0;
    m_selectedPreset[0] = 0;
    m_found = false;
    delete m_current;
    delete m_default;
    m_current = m_default = nullptr;
}

bool LSPAudioUnitPlugin::IsInstrument() const { return LAudioUnitRegistry::IsSynth(m_description); }

const PLv2PortInfo& LSPAudioUnitPlugin::GetPort(int index) const { return m_ports[index]; }

void LSPAudioUnitPlugin::Init()
{
    Clear();
    const LAudioUnitPluginInfo* info = dynamic_cast<const LAudioUnitPluginInfo*>(m_info.Get());
    if (!info || info->GetPluginType() != kLSoundPluginAudioUnit)
        return;
    m_description = info->GetDescription();
    if (!info->IsValid())
        return;
    m_found = true;
    if (IsInstrument())
        return; // the synth has no name, parameters or presets of its own here
    LSoundCopyText(m_uri, info->GetURI(), sizeof(m_uri));
    LSoundCopyText(m_name, info->GetName(), sizeof(m_name));
    const int count = PLv2GetPortCount(m_uri);
    if (count <= 0) {
        m_found = count == 0;
        return;
    }
    m_ports = new (std::nothrow) PLv2PortInfo[count];
    m_values = new (std::nothrow) std::atomic<float>[count];
    m_params = new (std::nothrow) int[count];
    if (!m_ports || !m_values || !m_params) {
        Clear();
        return;
    }
    m_portCount = count;
    for (int i = 0; i < count; ++i) {
        PLv2GetPort(m_uri, i, &m_ports[i]);
        m_values[i].store(m_ports[i].value);
        switch (m_ports[i].kind) {
        case kPLv2PortAudioIn: ++m_audioIn; break;
        case kPLv2PortAudioOut: ++m_audioOut; break;
        case kPLv2PortControlIn: m_params[m_paramCount++] = i; break;
        default: break;
        }
    }
    m_factoryCount = PLv2GetPresetCount(m_uri);
    m_current = GetCurrentPresetData();
    m_default = GetCurrentPresetData();
}

LSoundProcess* LSPAudioUnitPlugin::GetNewCopy() const { return new (std::nothrow) LSPAudioUnitPlugin(m_info); }

// --- Parameters ---

void LSPAudioUnitPlugin::GetParameterName(int index, char* name)
{
    name[0] = 0;
    if (index >= 0 && index < m_paramCount)
        LSoundCopyText(name, m_ports[m_params[index]].name, 260);
}

void LSPAudioUnitPlugin::GetParameterByIndex(int index, LSoundProcessParameter* parameter)
{
    if (!parameter || index < 0 || index >= m_paramCount)
        return;
    const PLv2PortInfo& port = m_ports[m_params[index]];
    const float range = port.maximum - port.minimum;
    if (range < 0)
        return;
    const float value = m_values[m_params[index]].load();
    constexpr float kEpsilon = 1.0f / 8388608.0f; // 2^-23
    float normalised;
    if (std::fabs(value - port.minimum) <= kEpsilon)
        normalised = 0.0f;
    else if (std::fabs(value - port.maximum) <= kEpsilon)
        normalised = 1.0f;
    else
        normalised = range > 0 ? (value - port.minimum) / range : 0.0f;
    if (!parameter->Init<float>(kLSoundParameterNormalised, 0.0f, 1.0f, port.name, ""))
        return;
    *static_cast<float*>(parameter->value) = normalised;
}

void LSPAudioUnitPlugin::SetParameterByIndex(int index, void* value)
{
    if (!value || index < 0 || index >= m_paramCount)
        return;
    const PLv2PortInfo& port = m_ports[m_params[index]];
    m_values[m_params[index]].store(port.minimum + (port.maximum - port.minimum) * *static_cast<float*>(value));
}

bool LSPAudioUnitPlugin::SetParameterValue(const char* symbol, float value)
{
    for (int i = 0; i < m_paramCount; ++i) {
        if (std::strcmp(m_ports[m_params[i]].symbol, symbol) == 0) {
            m_values[m_params[i]].store(value);
            return true;
        }
    }
    return false;
}

bool LSPAudioUnitPlugin::GetParameterValue(const char* symbol, float& value) const
{
    for (int i = 0; i < m_paramCount; ++i) {
        if (std::strcmp(m_ports[m_params[i]].symbol, symbol) == 0) {
            value = m_values[m_params[i]].load();
            return true;
        }
    }
    return false;
}

// --- Channels ---

bool LSPAudioUnitPlugin::GetSupportedChannelArray(int* values, int capacity, int& count, bool inputs) const
{
    count = 0;
    if (!m_found || IsInstrument() || capacity < 1)
        return false;
    values[0] = inputs ? m_audioIn : m_audioOut;
    count = 1;
    return true;
}

int LSPAudioUnitPlugin::SupportedNumInputs(const int* inputs, int count, int n)
{
    if (count <= 0)
        return 2;
    for (int i = 0; i < count; ++i) {
        const int v = inputs[i];
        if (v == n || v == -1 || v == -2 || (v < -2 && -v >= n))
            return n;
    }
    int above = -1, below = -1;
    for (int i = 0; i < count; ++i) {
        const int v = inputs[i];
        if (v > n && v < 255 && (above < 0 || v < above))
            above = v;
        if (v > 0 && v < n && v > below)
            below = v;
    }
    return above >= 0 ? above : below >= 0 ? below : 2;
}

int LSPAudioUnitPlugin::NumChannels(const int* values, int count)
{
    if (count <= 0)
        return 2;
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] == -1 || values[i] == -2)
            return 255;
        const int magnitude = values[i] < 0 ? -values[i] : values[i];
        if (magnitude > largest)
            largest = magnitude;
    }
    return largest;
}

int LSPAudioUnitPlugin::GetSupportedNumInputs(int channels) const
{
    int inputs[1];
    int count = 0;
    if (!GetSupportedChannelArray(inputs, 1, count, true))
        return 2;
    return SupportedNumInputs(inputs, count, channels);
}

LSoundSource LSPAudioUnitPlugin::OpenSource(LSoundSource& source)
{
    if (GetNumOutputs() == 0 || IsInstrument())
        return source;
    const int channels = source->GetChannels();
    const int n = GetSupportedNumInputs(channels);
    LSoundSource input = source;
    if (n != 255 && n != channels && n > 0) {
        LSPConvChannels toEffect(static_cast<unsigned char>(n));
        input = toEffect.OpenSource(source);
    }
    LSoundSource effect(new (std::nothrow) LSRCAudioUnitPluginEffect(input, *this));
    if (effect->GetChannels() != channels) {
        LSPConvChannels back(static_cast<unsigned char>(channels));
        return back.OpenSource(effect);
    }
    return effect;
}

// --- Presets ---

LAudioUnitPluginPreset* LSPAudioUnitPlugin::GetCurrentPresetData() const
{
    LAudioUnitPluginPreset* preset = new (std::nothrow) LAudioUnitPluginPreset;
    if (!preset || !m_found || IsInstrument())
        return preset;
    preset->SetPluginInfo(m_info);
    TextBuffer xml;
    xml.Append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n");
    xml.Key("data");
    xml.Append("\t<dict>\n");
    for (int i = 0; i < m_paramCount; ++i) {
        char value[64];
        std::snprintf(value, sizeof(value), "\t<real>%.9g</real>\n", static_cast<double>(GetPortValue(m_params[i])));
        xml.Key(m_ports[m_params[i]].symbol);
        xml.Append(value);
    }
    xml.Append("\t</dict>\n");
    xml.Integer("manufacturer", m_description.componentManufacturer);
    xml.String("name", m_name);
    xml.Integer("subtype", m_description.componentSubType);
    xml.Integer("type", m_description.componentType);
    xml.String("uri", m_uri);
    xml.Integer("version", 0);
    xml.Append("</dict>\n</plist>\n");
    if (!xml.failed)
        preset->SetData(xml.data, xml.size);
    return preset;
}

LAudioUnitPluginPreset* LSPAudioUnitPlugin::GetCurrentPreset() const
{
    LAudioUnitPluginPreset* fresh = GetCurrentPresetData();
    if (fresh && m_current && m_current->IsValid() && fresh->IsValid() &&
        m_current->GetDataSize() == fresh->GetDataSize() &&
        std::memcmp(m_current->GetData(), fresh->GetData(), fresh->GetDataSize()) == 0) {
        fresh->SetPresetName(m_current->m_name);
    }
    return fresh;
}

bool LSPAudioUnitPlugin::ApplyClassInfo(const char* bytes, uint64_t size)
{
    PRef<PDictionary> dictionary = ParseDictionary(bytes, size);
    if (!dictionary)
        return false;
    const PDictionary* data = dynamic_cast<const PDictionary*>(PDictionaryGetValue(dictionary.Get(), "data"));
    if (!data)
        return false;
    for (int i = 0; i < m_paramCount; ++i) {
        double value = 0;
        if (PNumberGetReal(dynamic_cast<const PNumber*>(PDictionaryGetValue(data, m_ports[m_params[i]].symbol)),
                           &value))
            m_values[m_params[i]].store(static_cast<float>(value));
    }
    return true;
}

bool LSPAudioUnitPlugin::SetCurrentPreset(const LSoundPluginPresetBase& preset)
{
    const LAudioUnitPluginPreset* au = dynamic_cast<const LAudioUnitPluginPreset*>(&preset);
    if (!au || !au->IsValid() || !IsPresetValid(preset))
        return false;
    if (!ApplyClassInfo(au->GetData(), au->GetDataSize()))
        return false;
    LAudioUnitPluginPreset* copy = new (std::nothrow) LAudioUnitPluginPreset;
    if (copy) {
        copy->SetData(au->GetData(), au->GetDataSize());
        copy->SetPresetName(au->m_name);
        copy->SetPluginInfo(m_info);
        delete m_current;
        m_current = copy;
    }
    return true;
}

bool LSPAudioUnitPlugin::IsPresetValid(const LSoundPluginPresetBase& preset) const
{
    const LSoundPluginInfoBase* mine = m_info.Get();
    const LSoundPluginInfoBase* theirs = preset.m_info.Get();
    return mine && (!theirs || !(*mine != *theirs));
}

void LSPAudioUnitPlugin::ResetToDefault()
{
    if (m_default)
        SetCurrentPreset(*m_default);
    m_factoryIndex = -1;
}

void LSPAudioUnitPlugin::GetPresetsName(int index, char* name)
{
    name[0] = 0;
    if (index >= 0 && index < m_factoryCount)
        PLv2GetPresetName(m_uri, index, name, 260);
}

namespace {
struct PresetTarget {
    LSPAudioUnitPlugin* plugin;
};
void SetPortValue(const char* symbol, float value, void* context)
{
    static_cast<PresetTarget*>(context)->plugin->SetParameterValue(symbol, value);
}
} // namespace

void LSPAudioUnitPlugin::SetPreset(int index)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_factoryCount))
        return;
    PresetTarget target{this};
    if (!PLv2GetPresetValues(m_uri, index, SetPortValue, &target))
        return;
    m_factoryIndex = index;
    LAudioUnitPluginPreset* fresh = GetCurrentPresetData();
    if (fresh) {
        char name[260];
        PLv2GetPresetName(m_uri, index, name, sizeof(name));
        fresh->SetPresetName(name);
        LSoundCopyText(m_selectedPreset, name, sizeof(m_selectedPreset));
        delete m_current;
        m_current = fresh;
    }
}

bool LSPAudioUnitPlugin::SavePresetToFile(const char* path) const
{
    LAudioUnitPluginPreset* preset = GetCurrentPreset();
    const bool ok = preset && preset->SaveToFile(path);
    delete preset;
    return ok;
}

bool LSPAudioUnitPlugin::GetUserPresetDefaultFolder(char* folder) const
{
    folder[0] = 0;
    char app[260], base[600];
    if (!LFile::GetUserDataFolderApp(app))
        return false;
    std::snprintf(base, sizeof(base), "%s/Library/Audio/Presets", app);
    if (!LFile::CreateFolderTree(base, 0700))
        return false;
    // Maker and unit pass through the file-name filter: a "/" or ".." in a
    // plug-in's name must not lead out of the presets folder.
    char maker[260] = {}, unit[260] = {}, makerName[260] = {}, unitName[260] = {};
    const char* colon = std::strchr(m_name, ':');
    if (colon) {
        const size_t n = static_cast<size_t>(colon - m_name) < 259 ? static_cast<size_t>(colon - m_name) : 259;
        std::memcpy(maker, m_name, n);
        const char* rest = colon + 1;
        while (*rest >= 1 && *rest <= 32)
            ++rest;
        LSoundCopyText(unit, rest, sizeof(unit));
        LFile::PreprocessName(maker, makerName);
        LFile::PreprocessName(unit, unitName);
    }
    char path[1400];
    if (makerName[0] && unitName[0]) {
        std::snprintf(path, sizeof(path), "%s/%s/%s", base, makerName, unitName);
        if (!LFile::CreateFolderTree(path, 0700))
            return false;
    } else {
        std::snprintf(path, sizeof(path), "%s", base);
    }
    struct stat st;
    if (std::strlen(path) >= 260 || stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    LSoundCopyText(folder, path, 260);
    return true;
}

namespace {
bool PresetPath(const char* folder, const char* name, char* path)
{
    char clean[260] = {};
    if (!name || !LFile::PreprocessName(name, clean) || !clean[0])
        return false;
    return std::snprintf(path, 1100, "%s/%s.aupreset", folder, clean) < 1100;
}
} // namespace

bool LSPAudioUnitPlugin::SavePresetToDefaultFolder(const char* name) const
{
    char folder[260], path[1100];
    if (!GetUserPresetDefaultFolder(folder) || !PresetPath(folder, name, path))
        return false;
    struct stat st;
    if (lstat(path, &st) == 0)
        return false;
    LAudioUnitPluginPreset* preset = GetCurrentPreset();
    // link() refuses to replace a file that appeared meanwhile
    const bool ok = preset && preset->IsValid() &&
                    WriteFileAtomic(path, preset->GetData(), preset->GetDataSize(), false);
    delete preset;
    return ok;
}

bool LSPAudioUnitPlugin::DeletePreset(const char* name) const
{
    char folder[260], path[1100];
    if (!GetUserPresetDefaultFolder(folder) || !PresetPath(folder, name, path))
        return false;
    struct stat st;
    if (lstat(path, &st) == 0)
        ::unlink(path);
    return lstat(path, &st) != 0;
}

int LSPAudioUnitPlugin::LoadUserPresets(LAudioUnitPluginPreset** presets, int capacity) const
{
    char folder[260];
    if (!presets || capacity <= 0 || !GetUserPresetDefaultFolder(folder))
        return 0;
    LFile::FolderIterator it;
    int stored = 0;
    for (bool more = it.Open(folder, "*.aupreset"); more && stored < capacity; more = it.Next()) {
        if (it.IsFolder())
            continue;
        char path[600], name[260];
        if (!it.GetFilePath(path))
            continue;
        LSoundCopyText(name, it.GetFileName(), sizeof(name));
        char* dot = std::strrchr(name, '.');
        if (dot)
            *dot = 0;
        LAudioUnitPluginPreset* preset = new (std::nothrow) LAudioUnitPluginPreset;
        if (!preset)
            break;
        preset->SetPluginInfo(m_info);
        preset->SetPresetName(name);
        preset->LoadFromFile(path);
        if (IsPresetValid(*preset))
            presets[stored++] = preset;
        else
            delete preset;
    }
    return stored;
}

// --- State ---

template <class W>
bool LSPAudioUnitPlugin::SaveState(W& writer) const
{
    if (!writer.StartContainer(kLSoundChunkProcess) || !SaveBase(writer) || !writer.EndContainer(kLSoundChunkProcess))
        return false;
    if (!writer.WriteBlob(kLAudioUnitChunkDescription, &m_description, sizeof(m_description)) ||
        !writer.WriteString(kLAudioUnitChunkURI, m_uri))
        return false;
    LAudioUnitPluginPreset* preset = GetCurrentPresetData();
    if (!preset || !preset->IsValid()) {
        delete preset;
        return true;
    }
    const bool ok = writer.WriteBlob(kLAudioUnitChunkClassInfo, preset->GetData(), preset->GetDataSize());
    delete preset;
    if (!ok || m_factoryIndex < 0)
        return ok;
    return writer.WriteInt(kLAudioUnitChunkPresetNumber, m_factoryIndex) &&
           writer.WriteString(kLAudioUnitChunkPresetName, m_selectedPreset);
}

template <class S>
void LSPAudioUnitPlugin::LoadState(LSDFReader<S>& reader, LSDFReaderChunkIterator<S>& it)
{
    LAudioComponentDescription d = m_description;
    bool haveDescription = false;
    char uri[kLAudioUnitURISize] = {};
    for (; it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& chunk = it.GetChunk();
        const uint16_t id = chunk.GetID();
        if (id == kLSoundChunkProcess && chunk.IsContainer()) {
            LSDFReaderChunkIterator<S> inner(reader, chunk);
            LoadBase(inner);
        } else if (id == kLAudioUnitChunkDescription) {
            LSizedArray<unsigned char> bytes;
            if (chunk.ReadData(bytes) && bytes.GetSize() >= sizeof(d)) {
                std::memcpy(&d, bytes.Get(), sizeof(d));
                haveDescription = true;
            }
        } else if (id == kLAudioUnitChunkURI) {
            LStringLongTemplate<char> text;
            if (chunk.ReadString(text))
                LSoundCopyText(uri, text.GetString(), sizeof(uri));
            if (haveDescription) {
                LAudioUnitPluginInfo* info = new (std::nothrow) LAudioUnitPluginInfo;
                if (info) {
                    info->Init(d, uri);
                    m_info = LSoundPluginInfo(info);
                }
                Init();
                haveDescription = false;
            }
        } else if (id == kLAudioUnitChunkClassInfo) {
            LSizedArray<unsigned char> bytes;
            if (chunk.ReadData(bytes) && m_found)
                ApplyClassInfo(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize());
        } else if (id == kLAudioUnitChunkPresetNumber) {
            int32_t number = -1;
            if (chunk.ReadInt(number))
                SetPreset(number);
        } else if (id == kLAudioUnitChunkPresetName) {
            LStringLongTemplate<char> text;
            if (chunk.ReadString(text))
                LSoundCopyText(m_selectedPreset, text.GetString(), sizeof(m_selectedPreset));
        } else {
            chunk.Skip();
        }
    }
    if (haveDescription) { // a state written without its URI chunk
        LAudioUnitPluginInfo* info = new (std::nothrow) LAudioUnitPluginInfo;
        if (info) {
            info->Init(d, nullptr);
            m_info = LSoundPluginInfo(info);
        }
        Init();
    }
}
