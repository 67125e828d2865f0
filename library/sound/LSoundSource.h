#pragma once

#include <atomic>
#include <cstdint>

#include "library/sound/LSoundTime.h"

// The sound engine's pull model: a source writes the next frames into a
// buffer its caller owns; a sink takes blocks of frames. Samples are
// interleaved 32-bit floats, nominally -1 .. +1; counts and positions are in
// frames. Both are shared through counted handles.

// Error codes of a source.
enum : unsigned char {
    kLSoundErrorNone = 0,
    kLSoundErrorNoSource = 1,
    kLSoundErrorUpstream = 2,
    kLSoundErrorFormat = 3,
    kLSoundErrorCannotOpen = 4,
    kLSoundErrorNoCodec = 5,
    kLSoundErrorEncrypted = 6,
    kLSoundErrorEncoding = 7,
    kLSoundErrorLimit = 8,
    kLSoundErrorMemory = 9,
    kLSoundErrorNoChannels = 10,
    kLSoundErrorPlatformReader = 18,
    kLSoundErrorCacheInfo = 19,
};

// The graph's block size: nobody reads or writes more frames per call.
constexpr long long kLSoundBlockFrames = 8192;
// 32,767 / 32,768: the peak of sources decoded from integer PCM.
constexpr float kLSoundPeakPCM = 0.9999695f;
// A peak that is not bounded.
constexpr float kLSoundPeakUnknown = 16.0f;

enum LSoundControlCode : int {
    kLSoundControlAdjustPosition = 1,
    kLSoundControlHeldFrames = 4,
    kLSoundControlLoopPosition = 5,
    kLSoundControlUpstreamOffset = 6,
    kLSoundControlNoEnd = 8,
};

class LSoundSourceBase {
public:
    LSoundSourceBase(int rate, unsigned char channels, float maxMagnitude);
    LSoundSourceBase(const LSoundSourceBase&) = delete;
    LSoundSourceBase& operator=(const LSoundSourceBase&) = delete;
    virtual ~LSoundSourceBase() = default;

    // Delivers exactly frames frames (zeros where there is no audio).
    virtual void Read(float* buffer, long long frames) = 0;
    virtual long long GetPositionSample() const = 0;
    virtual long long GetEndSample() const = 0;
    virtual void Seek(long long frame) {}
    virtual bool ControlMessage(int code, long* value) { return false; }

    int GetSampleRate() const { return m_rate; }
    unsigned char GetChannels() const { return m_channels; }
    float GetMaxMagnitude() const { return m_maxMagnitude; }
    unsigned char GetError() const { return m_error; }
    bool IsOK() const { return m_error == 0; }

    // A rate <= 0 becomes 44,100 and a count of 0 becomes 1, with error 3.
    void SetSampleRate(int rate);
    void SetChannels(unsigned char channels);
    void SetMaxMagnitude(float peak) { m_maxMagnitude = peak; }
    void SetError(unsigned char code) { m_error = code; }
    // A reader's own words for what is wrong with the file (a literal), for
    // the error text the user reads; null when the code says it all.
    void SetError(unsigned char code, const char* reason)
    {
        m_error = code;
        m_reason = reason;
    }
    const char* GetErrorReason() const { return m_reason; }

    int GetRefCount() const { return m_refs.load(); }

private:
    friend class LSoundSource;

    int m_rate;
    unsigned char m_channels;
    float m_maxMagnitude;
    unsigned char m_error = 0;
    const char* m_reason = nullptr;
    std::atomic<int> m_refs{0};
};

// Silence at 11,025 Hz, mono, standing for a missing or failed source.
class LSoundSourceError : public LSoundSourceBase {
public:
    explicit LSoundSourceError(unsigned char code, const char* reason = nullptr);
    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override { return 0; }
    long long GetEndSample() const override { return 0; }
};

// Silence of a given length (INT64_MAX for no end).
class LSilenceSourceBase : public LSoundSourceBase {
public:
    LSilenceSourceBase(int rate, unsigned char channels, long long length);
    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    void Seek(long long frame) override { m_position = frame; }

private:
    long long m_position = 0;
    long long m_end;
};

// The counted handle of a source; never empty.
class LSoundSource {
public:
    LSoundSource();
    // Adopts a new source; null means the shared error source.
    LSoundSource(LSoundSourceBase* source);
    // A private error source with the code.
    explicit LSoundSource(unsigned char code);
    explicit LSoundSource(int code) : LSoundSource(static_cast<unsigned char>(code)) {}
    // The same with the reader's reason (a literal).
    LSoundSource(unsigned char code, const char* reason);
    LSoundSource(const LSoundSource& other);
    LSoundSource& operator=(const LSoundSource& other);
    ~LSoundSource();

    void Close();

    LSoundSourceBase* operator->() const { return m_source; }
    LSoundSourceBase& operator*() const { return *m_source; }
    LSoundSourceBase* Get() const { return m_source; }
    bool IsErrorSource() const { return m_source == GetErrorSource(); }

    static LSoundSourceBase* GetErrorSource();
    static LSoundSourceBase* pErrorSource;

private:
    static void AddRef(LSoundSourceBase* source);
    static void Release(LSoundSourceBase* source);

    LSoundSourceBase* m_source;
};

// Speaker layout of a sink; -1 in every sink the system makes.
typedef int32_t LSpeakerLayout;

class LSoundSinkBase {
public:
    LSoundSinkBase(int rate, unsigned char channels, LSpeakerLayout layout = -1);
    LSoundSinkBase(const LSoundSinkBase&) = delete;
    LSoundSinkBase& operator=(const LSoundSinkBase&) = delete;
    virtual ~LSoundSinkBase() = default;

    virtual void Write(const float* buffer, long long frames) = 0;
    virtual void Seek(long long frame) {}

    long long GetFramesWritten() const { return m_framesWritten; }
    int GetSampleRate() const { return m_rate; }
    unsigned char GetChannels() const { return m_channels; }
    unsigned char GetErrorFlags() const { return m_errorFlags; }
    bool HasFailed() const { return (m_errorFlags & 1) != 0; }
    void SetFailed() { m_errorFlags |= 1; }
    LSpeakerLayout GetSpeakerLayout() const { return m_layout; }

    int GetRefCount() const { return m_refs.load(); }

protected:
    long long m_framesWritten = 0;

private:
    friend class LSoundSink;

    int m_rate;
    unsigned char m_channels;
    unsigned char m_errorFlags = 0;
    LSpeakerLayout m_layout;
    std::atomic<int> m_refs{0};
};

// 44,100 Hz mono, failed; discards what it is given.
class LSoundSinkError : public LSoundSinkBase {
public:
    LSoundSinkError();
    void Write(const float* buffer, long long frames) override {}
};

// The counted handle of a sink; never empty (a default or closed handle has
// an error sink of its own).
class LSoundSink {
public:
    LSoundSink();
    // Adopts a new sink (null: a new error sink).
    explicit LSoundSink(LSoundSinkBase* sink);
    LSoundSink(const LSoundSink& other);
    LSoundSink& operator=(const LSoundSink& other);
    ~LSoundSink();

    void Close();

    LSoundSinkBase* operator->() const { return m_sink; }
    LSoundSinkBase& operator*() const { return *m_sink; }
    LSoundSinkBase* Get() const { return m_sink; }

private:
    static void Release(LSoundSinkBase* sink);

    LSoundSinkBase* m_sink;
};

// Frames to milliseconds and back, truncating; 0 for a rate <= 0.
long long LSoundConvertSamplesToMS64(long long frames, int rate);
long long LSoundConvertMSToSamples64(long long ms, int rate);

// Zeros for frames * channels floats.
void LSoundClear(float* buffer, long long frames, unsigned char channels);

// Copies at most size - 1 bytes and terminates.
inline void LSoundCopyText(char* out, const char* text, unsigned long size)
{
    if (!out || size == 0)
        return;
    unsigned long i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = text[i];
    out[i] = 0;
}
