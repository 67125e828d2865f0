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
