#pragma once

#include "library/sound/LSoundProcess.h"

class LSPAudioUnitPlugin;
class PLv2Instance;

// Runs an LV2 effect over its upstream in blocks of at most 8,192 frames:
// its own instance at the upstream's rate, the plug-in's control values
// taken at each block. Inputs beyond the upstream's channels get silence.
class LSRCAudioUnitPluginEffect : public LSoundProcessBase {
public:
    LSRCAudioUnitPluginEffect(LSoundSource& source, LSPAudioUnitPlugin& plugin);
    ~LSRCAudioUnitPluginEffect() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;

private:
    void RunBlock(float* buffer, uint32_t frames);

    LSPAudioUnitPlugin& m_plugin;
    PLv2Instance* m_instance = nullptr;
    int m_in = 0, m_out = 0, m_upstreamChannels = 1;
    float* m_interleave = nullptr; // upstream channels x 8,192
    float* m_buffers = nullptr;    // (inputs + outputs) x 8,192, non-interleaved
    float* m_controls = nullptr;   // one cell per port
};

class LMidiFile;
class PSynthRender;

// Renders a MIDI file through the General MIDI synth. The file's bytes go
// to the synthesizer from memory (no temporary file); a song or SoundFont
// that fails leaves an error code, so that a render fails instead of
// writing silence. 1 or 2 channels; more get silence beyond the pair.
class LSRCAudioUnitPluginInstrument : public LSoundSourceBase {
public:
    // soundFont: null for the system's General MIDI SoundFont; gain the
    // synthesizer's master gain.
    LSRCAudioUnitPluginInstrument(LMidiFile& file, int track, LSPAudioUnitPlugin* plugin, int rate,
                                  unsigned char channels, bool allTracks, bool notesOff, bool ownsPlugin,
                                  const char* soundFont = nullptr, double gain = 0.5);
    ~LSRCAudioUnitPluginInstrument() override;

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    // To the tick sounding at the frame's time.
    void Seek(long long frame) override;
    // The synthesizer still sounds: past the end, until the last notes
    // have died away.
    bool IsPlaying() const;
    bool HasActiveVoices() const;

private:
    int32_t TickAt(long long ms) const;

    LMidiFile& m_file;
    LSPAudioUnitPlugin* m_plugin;
    bool m_ownsPlugin;
    PSynthRender* m_render = nullptr;
    float* m_stereo = nullptr; // 2 x 8,192
    long long m_end = 0;
    long long m_position = 0;
};
