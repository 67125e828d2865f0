/*
 * Describes hosted plug-ins and their presets as counted objects, with small value classes that
 * share them. A LSoundPluginInfo or LSoundPluginPreset takes a share when it is made or copied and
 * gives it up in its destructor; calls on one that holds nothing get a neutral answer. Saving and
 * loading exist once per stream kind, and both kinds go through the same templates, so files and
 * memory hold the same chunks. LSoundPlugin ties a description to the process interface and adds
 * an unsaved-changes flag.
 */
#pragma once

#include "library/sound/LSoundProcess.h"
#include "mac/dialogs/LDialog.h"

// The value is stored as 32 bits, so numbers must not be reused; what is read back goes through
// NormaliseType before it is trusted as one of these.
enum LSoundPluginType : int32_t {
    kLSoundPluginUndefined = 0,
    kLSoundPluginTypeOne = 1, // kept when read, no description of its own
    kLSoundPluginAudioUnit = 2,
};

// Chunks of a plug-in description.
enum : uint16_t {
    kLSoundChunkPluginInfo = 0x4000,
    kLSoundChunkPluginType = 0x4001,
    kLSoundChunkPluginName = 0x4002,
};

// The description of one plug-in, shared by a plain count (main thread).
class LSoundPluginInfoBase {
public:
    LSoundPluginInfoBase() = default;
    // Copying is off because the count belongs to the owners of this one object; a copy would
    // start with a count of owners it doesn't have.
    LSoundPluginInfoBase(const LSoundPluginInfoBase&) = delete;
    LSoundPluginInfoBase& operator=(const LSoundPluginInfoBase&) = delete;
    virtual ~LSoundPluginInfoBase() = default;

    virtual const char* GetName() const { return m_name; }
    virtual void SetName(const char* name) { LSoundCopyText(m_name, name, sizeof(m_name)); }
    // Goes through the virtual GetName, so a type that overrides the short name changes this one
    // too unless it overrides both.
    virtual const char* GetLongName() const { return GetName(); }
    virtual LSoundPluginType GetPluginType() const { return m_type; }
    virtual LSoundProcess* GetPluginInstance() const { return nullptr; }
    virtual int GetIndex() const { return m_index; }
    virtual void SetIndex(int index) { m_index = index; }
    virtual void SaveToSettings(const char* prefix) const;
    virtual void LoadFromSettings(const char* prefix);
    // A virtual method can't be a template, so there is one overload per stream kind, each passing
    // straight to a shared template. A change to the format belongs in the template, not here.
    virtual bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) const { return SaveBase(writer); }
    virtual void LoadFromSDF(LSDFReaderChunkIterator<LInputStreamFile>& it) { LoadChunk(it); }
    // The reader isn't needed for this type's own chunks; the parameter keeps the signature the
    // same as that of LSoundPluginInfo, which does pass it on.
    virtual void LoadFromSDF(LSDFReader<LInputStreamFile>&, LSDFReaderChunkIterator<LInputStreamFile>& it)
    {
        LoadLevel(it);
    }
    virtual bool SaveToSDF(LSDFWriter<LOutputStreamByteArray>& writer) const { return SaveBase(writer); }
    virtual void LoadFromSDF(LSDFReaderChunkIterator<LInputStreamBuffer>& it) { LoadChunk(it); }
    virtual void LoadFromSDF(LSDFReader<LInputStreamBuffer>&, LSDFReaderChunkIterator<LInputStreamBuffer>& it)
    {
        LoadLevel(it);
    }
    // The answers of a description nobody can load. Both types derived below keep them, so a real
    // plug-in's type has to override these.
    virtual bool IsValid() const { return false; }
    virtual bool IsPluginAvailable() const { return false; }
    virtual bool IsInstrumentPlugin() const { return false; }
    virtual bool operator==(const LSoundPluginInfoBase&) const { return false; }
    virtual bool operator!=(const LSoundPluginInfoBase&) const { return false; }

    // A read type: 1 and 2 kept, anything else 0.
    static LSoundPluginType NormaliseType(int32_t type);
    // A 32-bit type followed by the zero-terminated name.
    void LoadFromPayload(const unsigned char* bytes, uint64_t length);

    // Starts at 0, not 1: a new description has no owner until a LSoundPluginInfo shares it.
    // Sixteen bits count up to 65,535 owners.
    uint16_t m_refs = 0;

protected:
    template <class W>
    bool SaveBase(W& writer) const;
    template <class S>
    void LoadLevel(LSDFReaderChunkIterator<S>& it);
    template <class S>
    void LoadChunk(LSDFReaderChunkIterator<S>& it);

    char m_name[260] = {};
    LSoundPluginType m_type = kLSoundPluginUndefined;
    int32_t m_index = 0;
};

// Stands in where a description is needed but none is known.
class LSoundPluginInfoUndef : public LSoundPluginInfoBase {
public:
    static constexpr const char* kName = "Plug-in type not defined";
    // Only the name is set; the type stays undefined through the member's default.
    LSoundPluginInfoUndef() { LSoundCopyText(m_name, kName, sizeof(m_name)); }
};

// An Audio Unit's description: its component fields (the host fills them).
class LSoundPluginInfoAU : public LSoundPluginInfoBase {
public:
    // Sets the type at once, while the component fields stay 0 until they are filled in.
    LSoundPluginInfoAU() { m_type = kLSoundPluginAudioUnit; }
    uint32_t componentType = 0, componentSubType = 0, componentManufacturer = 0, componentFlags = 0,
             componentFlagsMask = 0;
};

// A value that shares one description.
class LSoundPluginInfo {
public:
    LSoundPluginInfo() = default;
    // Explicit, so that a bare pointer never turns into an owner by accident in a call or an
    // assignment.
    explicit LSoundPluginInfo(LSoundPluginInfoBase* base) { Share(base); }
    // Both values then point to one description: a name set through one is seen through the other.
    LSoundPluginInfo(const LSoundPluginInfo& other) { Share(other.m_base); }
    LSoundPluginInfo& operator=(const LSoundPluginInfo& other);
    virtual ~LSoundPluginInfo() { Release(m_base); }

    virtual bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) const { return SaveInfo(writer); }
    virtual void LoadFromSDF(LSDFReaderChunkIterator<LInputStreamFile>& it) { LoadChunk(it); }
    virtual void LoadFromSDF(LSDFReader<LInputStreamFile>& reader, LSDFReaderChunkIterator<LInputStreamFile>& it)
    {
        LoadLevel(reader, it);
    }
    virtual bool SaveToSDF(LSDFWriter<LOutputStreamByteArray>& writer) const { return SaveInfo(writer); }
    virtual void LoadFromSDF(LSDFReaderChunkIterator<LInputStreamBuffer>& it) { LoadChunk(it); }
    virtual void LoadFromSDF(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunkIterator<LInputStreamBuffer>& it)
    {
        LoadLevel(reader, it);
    }
    // False for a value without a description as well as for a plug-in that is no instrument.
    virtual bool IsInstrumentPlugin() const { return m_base && m_base->IsInstrumentPlugin(); }

    // Lends the pointer without adding a share. It may be null, and it must not be used after the
    // last owner is gone.
    LSoundPluginInfoBase* Get() const { return m_base; }
    // An empty value and a description of type 0 give the same answer here; use Get() to tell them
    // apart.
    LSoundPluginType GetPluginType() const { return m_base ? m_base->GetPluginType() : kLSoundPluginUndefined; }

    // A new description with count 0: Audio Unit for type 2, else undefined.
    static LSoundPluginInfoBase* CreateSoundPluginInfo(LSoundPluginType type);
    // Shares a new Audio Unit description made from the component fields
    // (five 32-bit values: type, subtype, maker, flags, mask).
    void CreateAUPluginInfo(const void* component);
    static void Release(LSoundPluginInfoBase*& pointer);

private:
    void Share(LSoundPluginInfoBase* base);
    template <class W>
    bool SaveInfo(W& writer) const;
    template <class S>
    void LoadLevel(LSDFReader<S>& reader, LSDFReaderChunkIterator<S>& it);
    template <class S>
    void LoadChunk(LSDFReaderChunkIterator<S>& it);

    // The null is set before a constructor's body runs, so Share finds an empty value there and
    // not a stray pointer.
    LSoundPluginInfoBase* m_base = nullptr;
};

// The shared part of a preset. It holds its own share of the plug-in's description, which
// therefore lives at least as long as the preset.
class LSoundPluginPresetBase {
public:
    LSoundPluginPresetBase() = default;
    LSoundPluginPresetBase(const LSoundPluginPresetBase&) = delete;
    LSoundPluginPresetBase& operator=(const LSoundPluginPresetBase&) = delete;
    virtual ~LSoundPluginPresetBase() = default;

    virtual bool IsValid() const { return false; }
    // The buffer must have 260 bytes. The size is written out because sizeof on the pointer would
    // give the pointer's size.
    virtual void GetPresetName(char* name) const { LSoundCopyText(name, m_name, 260); }
    virtual void SetPresetName(const char* name) { LSoundCopyText(m_name, name, sizeof(m_name)); }
    // A preset without a format of its own can't be stored: both calls fail without touching the
    // path.
    virtual bool SaveToFile(const char*) { return false; }
    virtual bool LoadFromFile(const char*) { return false; }
    virtual LSoundPluginInfo GetPluginInfo() const { return m_info; }

    char m_name[260] = {};
    LSoundPluginInfo m_info;
    uint16_t m_refs = 0;
};

// A value that shares one preset; a default one has an empty name and an
// undefined description.
class LSoundPluginPreset {
public:
    LSoundPluginPreset();
    LSoundPluginPreset(const LSoundPluginPreset& other);
    LSoundPluginPreset& operator=(const LSoundPluginPreset& other);
    virtual ~LSoundPluginPreset() { Release(m_base); }

    virtual bool IsValid() { return m_base && m_base->IsValid(); }
    // Without a preset the buffer is left untouched, so the caller should put a terminator in it
    // first.
    virtual void GetPresetName(char* name) const
    {
        if (m_base)
            m_base->GetPresetName(name);
    }
    virtual void SetPresetName(char* name)
    {
        if (m_base)
            m_base->SetPresetName(name);
    }
    virtual bool SaveToFile(const char* path) { return m_base && m_base->SaveToFile(path); }
    virtual LSoundPluginInfo GetPluginInfo() const { return m_base ? m_base->GetPluginInfo() : LSoundPluginInfo(); }

    LSoundPluginPresetBase* Get() const { return m_base; }
    static void Release(LSoundPluginPresetBase*& pointer);

private:
    LSoundPluginPresetBase* m_base = nullptr;
};

// A hosted plug-in as a process. The operations an instance needs from its
// host (editor, presets, buses) come with the Audio Unit instance.
class LSoundPlugin : public LSoundProcess {
public:
    // OpenSource stays pure in this class, so only a derived type can be created.
    int GetSoundProcessType() const override { return 0; }

    // Asks the virtual GetName, so the buffer needs the same 260 bytes.
    virtual void GetEffectName(char* name) { GetName(name); }
    virtual void SetDirty(bool dirty) { m_dirty = dirty; }
    virtual bool IsDirty() const { return m_dirty; }
    // Points into this object: never null, but valid only as long as the plug-in lives.
    virtual const LSoundPluginInfo* GetPluginInfo() const { return &m_info; }
    virtual LSoundPluginType GetPluginType() const { return m_info.GetPluginType(); }
    // Writes just the terminator, so a caller can show the text even when the plug-in gives none.
    virtual void GetParameterDisplay(int, char* text) { text[0] = 0; }
    virtual void GetParameterLabel(int, char* text) { text[0] = 0; }
    virtual bool PromptUserForPresetName(char* name, PView* parent)
    {
        return LSoundPromptUserForPresetName(name, parent);
    }

protected:
    bool m_dirty = false;
    LSoundPluginInfo m_info;
};

// The base of the effects' settings dialogs: the OK button's text.
class LSoundEffectsDialogBase : public LDialog {
public:
    void InitDialog() override;
    // Keeps a copy, so the caller's string may go away after the call.
    void SetOkButtonText(const char* text) { LSoundCopyText(m_okText, text, sizeof(m_okText)); }
    const char* GetOkButtonText() const { return m_okText; }

private:
    char m_okText[260] = "OK";
};
