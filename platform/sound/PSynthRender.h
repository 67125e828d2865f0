#pragma once

#include <cstddef>
#include <cstdint>

// Offline rendering of a standard MIDI file's bytes through the software
// synthesizer (FluidSynth with a SoundFont): no audio driver, the player
// timed by the samples rendered, the file read from memory.
class PSynthRender {
public:
    // Null with a reason in error when the SoundFont or the MIDI bytes
    // cannot be used. gain as the synthesizer's master gain (0 .. 10).
    static PSynthRender* Create(const char* soundFont, const uint8_t* midi, size_t size, int rate, double gain,
                                char* error, size_t errorSize);
    // A synthesizer without a file, played by Send: the MIDI player's
    // software synthesizer. Send and Render may run on different threads.
    static PSynthRender* CreateLive(const char* soundFont, int rate, double gain, char* error, size_t errorSize);
    ~PSynthRender();
    PSynthRender(const PSynthRender&) = delete;
    PSynthRender& operator=(const PSynthRender&) = delete;

    // The next frames as interleaved stereo floats, never above
    // kCeiling: a peak past it turns the level down at once, and the
    // level comes back over about kReleaseSeconds.
    bool Render(float* stereo, int frames);
    // -1 dBFS: room for an MP3 encoder's overshoot.
    static constexpr float kCeiling = 0.8912509f;
    static constexpr float kReleaseSeconds = 0.1f;
    // Whether the file's player still plays: to the end of its events and
    // then until every voice has died away, as its command line renders.
    bool IsPlaying() const;
    // Voices still sounding (a release included).
    bool HasActiveVoices() const;
    // The player to a tick of the file.
    bool SeekTick(int tick);
    // Controller 123 (all notes off) on the 16 channels.
    void AllNotesOff();
    // One channel message (1 to 3 bytes) to the synthesizer now; false
    // for a message it does not take.
    bool Send(const uint8_t* bytes, unsigned count);
    void SetGain(double gain);

private:
    explicit PSynthRender(int rate) : m_release(1.0f / (kReleaseSeconds * static_cast<float>(rate))) {}
    bool RenderRaw(float* stereo, int frames);
    void Limit(float* stereo, int frames);
    static constexpr int kPeriod = 64;
    float m_release;
    float m_limitGain = 1.0f;
    // The rest of a period rendered whole for a read that ended inside it.
    float m_carry[2 * kPeriod] = {};
    int m_carryAt = kPeriod;
    void* m_settings = nullptr;
    void* m_synth = nullptr;
    void* m_player = nullptr;
};
