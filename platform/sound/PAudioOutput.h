#pragma once

#include <cstddef>
#include <cstdint>

// Blocking PCM output of interleaved signed 16-bit frames on a sound
// device (an ALSA PCM name: "default", "hw:0,0", "file:FILE=out.raw,FORMAT=raw").
class PAudioOutput {
public:
    // Null when the device cannot be opened at the format; error (size
    // bytes) then says why.
    static PAudioOutput* Open(const char* device, int rate, int channels, char* error, size_t size);
    ~PAudioOutput();
    PAudioOutput(const PAudioOutput&) = delete;
    PAudioOutput& operator=(const PAudioOutput&) = delete;

    // False when the device failed (an underrun is recovered from).
    bool Write(const int16_t* frames, long long count);
    // Plays what is queued, then returns.
    void Drain();

private:
    PAudioOutput() = default;
    void* m_pcm = nullptr;
    int m_channels = 0;
};

// One output PCM of the sound system as its name hints give it.
struct PAudioDeviceHint {
    char name[260]; // the PCM name to open
    char desc[260]; // the display name, its lines joined by ", "
};

// The PCMs worth offering for playback: the per-card defaults
// ("sysdefault:"), the converting per-device PCMs ("plughw:") and the sound
// servers' PCMs ("pulse", "pipewire", "jack"). "default" is left out (the
// caller lists it first under its own name), and so are the raw hardware,
// mixing, surround and digital PCMs, which either duplicate those or refuse
// most formats. ioid null means both directions.
bool PAudioIsListedOutput(const char* name, const char* ioid);

// Fills at most capacity hints in the system's order; returns how many.
int PAudioGetOutputHints(PAudioDeviceHint* hints, int capacity);

// Drops the sound system's cached configuration, so that the next use
// reads its files again (after the user's configuration changed).
void PAudioReloadConfiguration();

// Produces the next frames of a stream, on the stream's render thread.
class PAudioRenderer {
public:
    virtual ~PAudioRenderer() = default;
    // Fills frames interleaved frames of the stream's channel count; returns
    // how many to send (frames, or 0 when nothing is to be sent now, for
    // example after the end of the sound).
    virtual int RenderFrames(int32_t* out, int frames) = 0;
};

// Interleaved S32_LE output on an ALSA PCM, fed by a render thread of its
// own: one period per render, underruns recovered, and never more than the
// margin (4 periods) ahead of the monotonic clock, so that PCMs that take
// data at once (null, file) still play in real time. A stream opened on no
// device is virtual: it has no thread, and its owner calls the renderer.
class PAudioStream {
public:
    static constexpr int kMarginPeriods = 4;

    // device null: the virtual stream. Null when the PCM cannot be opened at
    // the format (error says why).
    static PAudioStream* Open(const char* device, int rate, int channels, PAudioRenderer* renderer, char* error,
                              size_t size);
    ~PAudioStream();
    PAudioStream(const PAudioStream&) = delete;
    PAudioStream& operator=(const PAudioStream&) = delete;

    // Starts the render thread (at real-time priority where granted). False
    // when it could not be made.
    bool Start();
    // Stops and joins the render thread; what was sent stays sent.
    void Stop();
    bool IsRunning() const;

    bool IsVirtual() const { return m_pcm == nullptr; }
    int GetRate() const { return m_rate; }
    int GetChannels() const { return m_channels; }
    int GetPeriodFrames() const { return m_period; }
    int GetMarginFrames() const { return kMarginPeriods * m_period; }
    // Frames handed to the device since opening.
    long long GetFramesSent() const;
    // Frames sent that the device has not played yet by the clock (0 for the
    // virtual stream and while stopped).
    long long GetFramesQueued() const;
    // Takes back from the device what it has not played yet by the clock,
    // but for keep frames, before the next render (at once, also while the
    // render thread waits); what the device cannot give back stays. For a
    // stop that must be heard now rather than after the margin.
    void TakeBack(int keepFrames);

private:
    struct Thread;
    PAudioStream() = default;
    static void* RunThread(void* stream);
    void RenderLoop();

    void* m_pcm = nullptr;
    PAudioRenderer* m_renderer = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    int m_period = 1024;
    Thread* m_thread = nullptr;
};
