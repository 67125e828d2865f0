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
