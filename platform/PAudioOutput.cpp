#include "platform/PAudioOutput.h"

#include <alsa/asoundlib.h>
#include <cstdio>

PAudioOutput* PAudioOutput::Open(const char* device, int rate, int channels, char* error, size_t size)
{
    if (error && size)
        error[0] = 0;
    if (!device || rate <= 0 || channels <= 0) {
        if (error && size)
            std::snprintf(error, size, "invalid device or format");
        return nullptr;
    }
    snd_pcm_t* pcm = nullptr;
    int r = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0);
    if (r >= 0)
        r = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(channels),
                               static_cast<unsigned>(rate), 1, 200000);
    if (r < 0) {
        if (error && size)
            std::snprintf(error, size, "%s", snd_strerror(r));
        if (pcm)
            snd_pcm_close(pcm);
        return nullptr;
    }
    PAudioOutput* output = new PAudioOutput;
    output->m_pcm = pcm;
    output->m_channels = channels;
    return output;
}

PAudioOutput::~PAudioOutput()
{
    if (m_pcm)
        snd_pcm_close(static_cast<snd_pcm_t*>(m_pcm));
}

bool PAudioOutput::Write(const int16_t* frames, long long count)
{
    snd_pcm_t* pcm = static_cast<snd_pcm_t*>(m_pcm);
    while (count > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames, static_cast<snd_pcm_uframes_t>(count));
        if (written < 0) {
            written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
            if (written < 0)
                return false;
            continue;
        }
        frames += written * m_channels;
        count -= written;
    }
    return true;
}

void PAudioOutput::Drain() { snd_pcm_drain(static_cast<snd_pcm_t*>(m_pcm)); }
