/*
 * Keeps sound plugin descriptions, as a type number and a name, and moves them to and from
 * settings, SDF chunks and a flat byte payload. LSoundPluginInfo and LSoundPluginPreset are
 * handles that share a counted object: copying adds a holder, and the last Release deletes.
 * Loading through LSoundPluginInfo builds a fresh description and swaps it in only once it is
 * complete, so bad input leaves the held one alone. The counts are changed without a lock here.
 */
#include "library/sound/LSoundPlugin.h"

#include <cstdio>
#include <cstring>

#include "library/core/LSettings.h"
#include "mac/controls/LButtonKinds.h"

// Only 1 and 2 pass; any other stored number, such as 0, 3 or -1, becomes kLSoundPluginUndefined.
// The loaders below send each number they read through here before it reaches m_type.
LSoundPluginType LSoundPluginInfoBase::NormaliseType(int32_t type)
{
    return type == 1 || type == 2 ? static_cast<LSoundPluginType>(type) : kLSoundPluginUndefined;
}

// Only the type is stored, under the prefix followed by PluginType; the name is not saved.
// LoadFromSettings must build the same key, so change both together.
void LSoundPluginInfoBase::SaveToSettings(const char* prefix) const
{
    char key[300];
    std::snprintf(key, sizeof(key), "%sPluginType", prefix ? prefix : "");
    LSettingSetInt("Settings", key, m_type);
}

void LSoundPluginInfoBase::LoadFromSettings(const char* prefix)
{
    char key[300];
    std::snprintf(key, sizeof(key), "%sPluginType", prefix ? prefix : "");
    m_type = NormaliseType(LUserSettingGet<int>("Settings", key, 0));
}

// The payload is a 32-bit type followed by the name bytes, which end at a zero byte or at the end
// of the data. Fewer than 4 bytes change nothing.
void LSoundPluginInfoBase::LoadFromPayload(const unsigned char* bytes, uint64_t length)
{
    if (length < 4)
        return;
    m_type = NormaliseType(static_cast<int32_t>(LSDFLoadU32(bytes)));
    char name[260] = {};
    uint64_t i = 0;
    // Stops at 259 characters, so the zero-filled array keeps its terminator. With length 7 it
    // copies bytes 4 to 6; with length 4 it copies none and the name becomes empty.
    for (; i + 4 < length && i + 1 < sizeof(name) && bytes[4 + i]; ++i)
        name[i] = static_cast<char>(bytes[4 + i]);
    SetName(name);
}

template <class W>
bool LSoundPluginInfoBase::SaveBase(W& writer) const
{
    return writer.WriteInt(kLSoundChunkPluginType, m_type) && writer.WriteString(kLSoundChunkPluginName, m_name);
}

template <class S>
void LSoundPluginInfoBase::LoadLevel(LSDFReaderChunkIterator<S>& it)
{
    for (; it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& chunk = it.GetChunk();
        if (chunk.GetID() == kLSoundChunkPluginName) {
            char text[kLSDFStringBufferSize];
            if (chunk.ReadString(text))
                SetName(text);
        } else if (chunk.GetID() == kLSoundChunkPluginType) {
            // An unreadable type resets m_type to undefined, whereas an unreadable name above
            // keeps the old name.
            int32_t type = 0;
            m_type = chunk.ReadInt(type) ? NormaliseType(type) : kLSoundPluginUndefined;
        } else {
            chunk.Skip();
        }
    }
}

template <class S>
void LSoundPluginInfoBase::LoadChunk(LSDFReaderChunkIterator<S>& it)
{
    if (!it.IsValid())
        return;
    LSizedArray<unsigned char> payload;
    if (it.GetChunk().ReadData(payload))
        LoadFromPayload(payload.Get(), payload.GetSize());
}

LSoundPluginInfo& LSoundPluginInfo::operator=(const LSoundPluginInfo& other)
{
    // The incoming object is counted before the old one is released. On self-assignment a count of
    // 1 goes to 2 and back to 1; releasing first would delete the object still being assigned.
    LSoundPluginInfoBase* incoming = other.m_base;
    if (incoming)
        ++incoming->m_refs;
    Release(m_base);
    m_base = incoming;
    return *this;
}

void LSoundPluginInfo::Share(LSoundPluginInfoBase* base)
{
    m_base = base;
    if (m_base)
        ++m_base->m_refs;
}

void LSoundPluginInfo::Release(LSoundPluginInfoBase*& pointer)
{
    if (!pointer)
        return;
    // A count of 0 or 1 means no other holder remains, so the object is deleted; at 2 or more only
    // the count drops. The caller's pointer is cleared either way.
    if (pointer->m_refs <= 1)
        delete pointer;
    else
        --pointer->m_refs;
    pointer = nullptr;
}

// Any type but the Audio Unit one gets an LSoundPluginInfoUndef. The result is null when
// allocation fails, and it has no holder until Share is called.
LSoundPluginInfoBase* LSoundPluginInfo::CreateSoundPluginInfo(LSoundPluginType type)
{
    if (type == kLSoundPluginAudioUnit)
        return new (std::nothrow) LSoundPluginInfoAU;
    return new (std::nothrow) LSoundPluginInfoUndef;
}

void LSoundPluginInfo::CreateAUPluginInfo(const void* component)
{
    LSoundPluginInfoAU* info = new (std::nothrow) LSoundPluginInfoAU;
    if (!info)
        return;
    // A component must point to at least 20 readable bytes, five 32-bit fields in the order below;
    // memcpy lets them be unaligned. With null, the fields keep what the constructor gave them.
    if (component) {
        uint32_t fields[5];
        std::memcpy(fields, component, sizeof(fields));
        info->componentType = fields[0];
        info->componentSubType = fields[1];
        info->componentManufacturer = fields[2];
        info->componentFlags = fields[3];
        info->componentFlagsMask = fields[4];
    }
    Release(m_base);
    Share(info);
}

template <class W>
bool LSoundPluginInfo::SaveInfo(W& writer) const
{
    // The type goes out before the container because LoadLevel needs it to create the object that
    // reads the container. Without a held description the container is still written, but empty.
    if (!writer.WriteInt(kLSoundChunkPluginType, GetPluginType()) || !writer.StartContainer(kLSoundChunkPluginInfo))
        return false;
    if (m_base && !m_base->SaveToSDF(writer))
        return false;
    return writer.EndContainer(kLSoundChunkPluginInfo);
}

template <class S>
void LSoundPluginInfo::LoadLevel(LSDFReader<S>& reader, LSDFReaderChunkIterator<S>& it)
{
    LSoundPluginInfoBase* made = nullptr;
    bool filled = false;
    for (; it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& chunk = it.GetChunk();
        if (chunk.GetID() == kLSoundChunkPluginType) {
            int32_t type = 0;
            const LSoundPluginType normalised =
                chunk.ReadInt(type) ? LSoundPluginInfoBase::NormaliseType(type) : kLSoundPluginUndefined;
            // A later type chunk discards the description built so far, even a filled one, and
            // needs its own container after it.
            delete made;
            made = CreateSoundPluginInfo(normalised);
            filled = false;
        } else if (chunk.GetID() == kLSoundChunkPluginInfo && chunk.IsContainer()) {
            LSDFReaderChunkIterator<S> inner(reader, chunk);
            if (made) {
                made->LoadFromSDF(reader, inner);
                filled = true;
            } else {
                for (; inner.IsValid(); inner.StartNextChunk())
                    inner->Skip();
            }
        } else {
            chunk.Skip();
        }
    }
    // Only a description whose own chunks followed its type replaces the
    // one held: a container met before the type keeps the old one.
    if (made && filled) {
        Release(m_base);
        Share(made);
    } else {
        // This description was never shared, so it is deleted directly; it may also be null.
        delete made;
    }
}

template <class S>
void LSoundPluginInfo::LoadChunk(LSDFReaderChunkIterator<S>& it)
{
    if (!it.IsValid())
        return;
    LSizedArray<unsigned char> payload;
    // The type is needed to choose the class before anything can be loaded, so a payload under 4
    // bytes keeps the held description. LoadFromPayload then reads the same bytes again from the
    // start.
    if (!it.GetChunk().ReadData(payload) || payload.GetSize() < 4)
        return;
    LSoundPluginInfoBase* made =
        CreateSoundPluginInfo(LSoundPluginInfoBase::NormaliseType(static_cast<int32_t>(LSDFLoadU32(payload.Get()))));
    if (!made)
        return;
    made->LoadFromPayload(payload.Get(), payload.GetSize());
    Release(m_base);
    Share(made);
}

// The inline SDF members in the header call these for the two stream kinds;
// other files see only their declarations.
template bool LSoundPluginInfoBase::SaveBase(LSDFWriter<LOutputStreamFile>&) const;
// These template bodies are visible only here, so using one with another stream type needs a
// further line in this list, or linking fails.
template bool LSoundPluginInfoBase::SaveBase(LSDFWriter<LOutputStreamByteArray>&) const;
template void LSoundPluginInfoBase::LoadLevel(LSDFReaderChunkIterator<LInputStreamFile>&);
template void LSoundPluginInfoBase::LoadLevel(LSDFReaderChunkIterator<LInputStreamBuffer>&);
template void LSoundPluginInfoBase::LoadChunk(LSDFReaderChunkIterator<LInputStreamFile>&);
template void LSoundPluginInfoBase::LoadChunk(LSDFReaderChunkIterator<LInputStreamBuffer>&);
template bool LSoundPluginInfo::SaveInfo(LSDFWriter<LOutputStreamFile>&) const;
template bool LSoundPluginInfo::SaveInfo(LSDFWriter<LOutputStreamByteArray>&) const;
template void LSoundPluginInfo::LoadLevel(LSDFReader<LInputStreamFile>&, LSDFReaderChunkIterator<LInputStreamFile>&);
template void LSoundPluginInfo::LoadLevel(LSDFReader<LInputStreamBuffer>&,
                                          LSDFReaderChunkIterator<LInputStreamBuffer>&);
template void LSoundPluginInfo::LoadChunk(LSDFReaderChunkIterator<LInputStreamFile>&);
template void LSoundPluginInfo::LoadChunk(LSDFReaderChunkIterator<LInputStreamBuffer>&);

LSoundPluginPreset::LSoundPluginPreset()
{
    m_base = new (std::nothrow) LSoundPluginPresetBase;
    if (!m_base)
        return;
    // The constructor counts itself as the first holder. If the allocation above failed, m_base
    // stays null, which copying, assignment and Release all accept.
    m_base->m_refs = 1;
    m_base->m_info = LSoundPluginInfo(new (std::nothrow) LSoundPluginInfoUndef);
}

LSoundPluginPreset::LSoundPluginPreset(const LSoundPluginPreset& other) : m_base(other.m_base)
{
    if (m_base)
        ++m_base->m_refs;
}

LSoundPluginPreset& LSoundPluginPreset::operator=(const LSoundPluginPreset& other)
{
    LSoundPluginPresetBase* incoming = other.m_base;
    // Same order as in LSoundPluginInfo: count first, then release, so self-assignment keeps the
    // object alive.
    if (incoming)
        ++incoming->m_refs;
    Release(m_base);
    m_base = incoming;
    return *this;
}

void LSoundPluginPreset::Release(LSoundPluginPresetBase*& pointer)
{
    if (!pointer)
        return;
    if (pointer->m_refs <= 1)
        delete pointer;
    else
        --pointer->m_refs;
    pointer = nullptr;
}

// The text is read when the dialog initialises, so m_okText must be set before then to show on the
// button.
void LSoundEffectsDialogBase::InitDialog() { SetButtonText(kLButtonIdOk, m_okText); }
