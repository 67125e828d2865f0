#pragma once

#include "library/core/LDebugObject.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"
#include "library/sound/LSoundSource.h"

class LEmbeddedWindow;
class PView;

// A source that transforms its upstream; position, end, seeking and control
// messages go to the upstream unless a process overrides them.
class LSoundProcessBase : public LSoundSourceBase {
public:
    explicit LSoundProcessBase(LSoundSource& source);

    void Read(float* buffer, long long frames) override { m_source->Read(buffer, frames); }
    long long GetPositionSample() const override { return m_source->GetPositionSample(); }
    long long GetEndSample() const override { return m_source->GetEndSample(); }
    void Seek(long long frame) override { m_source->Seek(frame); }
    bool ControlMessage(int code, long* value) override { return m_source->ControlMessage(code, value); }

    LSoundSource& GetSource() { return m_source; }

protected:
    LSoundSource m_source;
};

enum LSoundProcessParameterType : int32_t {
    kLSoundParameterInt = 0,
    kLSoundParameterNormalised = 8,
    kLSoundParameterNone = 10,
};

// One parameter of a process: limits and value in cells of their own.
struct LSoundProcessParameter {
    LSoundProcessParameterType type = kLSoundParameterInt;
    char name[260] = {};
    char unit[260] = {};
    int32_t valueSize = 0;
    void* minimum = nullptr;
    void* maximum = nullptr;
    void* value = nullptr;
    bool initialised = false;

    LSoundProcessParameter() = default;
    LSoundProcessParameter(const LSoundProcessParameter&) = delete;
    LSoundProcessParameter& operator=(const LSoundProcessParameter&) = delete;
    ~LSoundProcessParameter() { Free(); }

    // Type 10 leaves everything as it was. The current value's cell is the
    // caller's to fill.
    template <class T>
    bool Init(LSoundProcessParameterType kind, T low, T high, const char* label, const char* unitText);
    void Free();
};

// Settings chunks of a process.
enum : uint16_t {
    kLSoundChunkProcess = 0x1000,
    kLSoundChunkFlag = 0x2000,
    kLSoundChunkGain = 0x2001,
    kLSoundChunkNumber = 0x3000,
};

// The settings object of an effect: name, parameters, presets and saved
// settings; OpenSource applies it to a source.
class LSoundProcess {
public:
    LSoundProcess() = default;
    LSoundProcess(const LSoundProcess&) = delete;
    LSoundProcess& operator=(const LSoundProcess&) = delete;
    virtual ~LSoundProcess() = default;

    virtual LSoundSource OpenSource(LSoundSource& source) = 0;
    virtual void GetName(char* name);
    virtual int GetSoundProcessType() const { return 0; }
    virtual LSoundProcess* GetNewCopy() const { return nullptr; }
    virtual bool IsValid() const { return true; }
    virtual int GetNumParameters() { return 0; }
    virtual void SetParameterByIndex(int index, void* value) {}
    virtual void GetParameterByIndex(int index, LSoundProcessParameter* parameter) {}
    virtual bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) const;
    virtual void LoadFromSDF(LSDFReader<LInputStreamFile>& reader, LSDFReaderChunkIterator<LInputStreamFile>& it);
    virtual void LoadFromSDF(LSDFReaderChunkIterator<LInputStreamFile>& it) {}
    virtual bool SaveToSDF(LSDFWriter<LOutputStreamByteArray>& writer) const;
    virtual void LoadFromSDF(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunkIterator<LInputStreamBuffer>& it);
    virtual void LoadFromSDF(LSDFReaderChunkIterator<LInputStreamBuffer>& it) {}
    virtual int GetEditorType() { return 1; }
    virtual bool IsExternalGUI() { return false; }
    virtual void OpenEditor(LEmbeddedWindow& window) {}
    virtual void CloseEditor() {}
    virtual void GetEditorSize(int& width, int& height) {}
    virtual int GetNumPresets() { return 0; }
    virtual void GetPresetsName(int index, char* name) {}
    virtual void SetPreset(int index) {}
    virtual void SetPresetData(void* data) {}
    virtual int GetIndexInPreset() { return -1; }
    virtual void ResetToDefault() {}

    bool GetFlag() const { return m_flag; }
    int32_t GetNumber() const { return m_number; }
    void SetFlag(bool flag) { m_flag = flag; }
    void SetNumber(int32_t number) { m_number = number; }

protected:
    template <class W>
    bool SaveBase(W& writer) const;
    // Reads the flag and the number from the chunks of it's level (from its
    // current chunk on); other chunks are skipped.
    template <class S>
    void LoadBase(LSDFReaderChunkIterator<S>& it);

    LDebugObject m_debug;
    bool m_flag = false;
    int32_t m_number = 0;
};

// The prompt for a preset's name: loops until the user gives a valid name
// (true, in name, 260 bytes) or cancels (false).
bool LSoundPromptUserForPresetName(char* name, PView* parent);
// The prompt's steps, without a dialog: asks through the function (false
// when cancelled) and reports alerts through the other (title, text).
typedef bool (*LSoundPresetNameAsk)(char* name, void* context);
typedef void (*LSoundPresetNameAlert)(const char* title, const char* text, void* context);
bool LSoundPromptUserForPresetNameWith(char* name, LSoundPresetNameAsk ask, LSoundPresetNameAlert alert,
                                       void* context);

template <class T>
bool LSoundProcessParameter::Init(LSoundProcessParameterType kind, T low, T high, const char* label,
                                  const char* unitText)
{
    if (kind == kLSoundParameterNone)
        return true;
    Free();
    type = kind;
    T* cells[3] = {new (std::nothrow) T(low), new (std::nothrow) T(high), new (std::nothrow) T()};
    if (!cells[0] || !cells[1] || !cells[2]) {
        for (T* cell : cells)
            delete cell;
        return false;
    }
    minimum = cells[0];
    maximum = cells[1];
    value = cells[2];
    valueSize = sizeof(T);
    LSoundCopyText(name, label ? label : "", sizeof(name));
    LSoundCopyText(unit, unitText ? unitText : "", sizeof(unit));
    initialised = true;
    return true;
}
