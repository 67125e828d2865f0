// FluidSynth rendering offline: the same settings as its own command line's
// file renderer (sample timing), so that both give the same samples.
#include "platform/PSynthRender.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <cstdio>

namespace {
// Without a buffer the text is dropped; a text too long for it is cut and still terminated.
void SetError(char* error, size_t size, const char* text)
{
    if (error && size)
        std::snprintf(error, size, "%s", text);
}
} // namespace

// Builds settings, synthesizer and player in turn. Each is stored in the object before it is
// checked, so on failure deleting the object frees exactly what exists. The caller owns the
// result.
PSynthRender* PSynthRender::Create(const char* soundFont, const uint8_t* midi, size_t size, int rate, double gain,
                                   char* error, size_t errorSize)
{
    SetError(error, errorSize, "");
    struct stat st;
    if (!soundFont || stat(soundFont, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, errorSize, "no SoundFont");
        return nullptr;
    }
    // A MIDI file's header chunk alone takes 14 bytes, so anything shorter can't be one.
    if (!midi || size < 14 || rate < 8000 || rate > 384000) {
        SetError(error, errorSize, "no MIDI file");
        return nullptr;
    }
    PSynthRender* render = new PSynthRender;
    fluid_settings_t* settings = new_fluid_settings();
    render->m_settings = settings;
    if (!settings) {
        delete render;
        return nullptr;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setnum(settings, "synth.gain", gain < 0 ? 0 : gain > 10 ? 10 : gain);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    // The player's clock advances with the samples rendered and not with real time, so rendering
    // can run as fast as the machine allows and events keep their places.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    render->m_synth = synth;
    if (!synth || fluid_synth_sfload(synth, soundFont, 1) == FLUID_FAILED) {
        SetError(error, errorSize, "cannot load the SoundFont");
        delete render;
        return nullptr;
    }
    fluid_player_t* player = new_fluid_player(synth);
    render->m_player = player;
    // The player keeps its own copy of the MIDI bytes, so the caller's buffer isn't needed
    // afterwards. Playing only arms the player; events are issued as Render asks for samples.
    if (!player || fluid_player_add_mem(player, midi, size) != FLUID_OK || fluid_player_play(player) != FLUID_OK) {
        SetError(error, errorSize, "cannot play the MIDI file");
        delete render;
        return nullptr;
    }
    return render;
}

// The reverse of creation: the player drives the synthesizer, which in turn uses the settings.
// After a failed Create some of them are null.
PSynthRender::~PSynthRender()
{
    if (m_player) {
        fluid_player_stop(static_cast<fluid_player_t*>(m_player));
        delete_fluid_player(static_cast<fluid_player_t*>(m_player));
    }
    if (m_synth)
        delete_fluid_synth(static_cast<fluid_synth_t*>(m_synth));
    if (m_settings)
        delete_fluid_settings(static_cast<fluid_settings_t*>(m_settings));
}

// Fills 2 * frames floats, left and right alternating. A call for 150 frames renders 64, 64 and
// 22. Only a call's last piece can be shorter, so callers that want the same timing throughout ask
// for multiples of 64.
bool PSynthRender::Render(float* stereo, int frames)
{
    // In the command line renderer's periods (64 frames): the player is
    // timed per write, so other pieces would move events by a block.
    constexpr int kPeriod = 64;
    for (int done = 0; done < frames; done += kPeriod) {
        const int n = frames - done < kPeriod ? frames - done : kPeriod;
        float* at = stereo + 2 * done;
        // Both channels write into the same buffer: left from offset 0, right from offset 1, each
        // in steps of 2.
        if (fluid_synth_write_float(static_cast<fluid_synth_t*>(m_synth), n, at, 0, 2, at, 1, 2) != FLUID_OK)
            return false;
    }
    return true;
}

// The player only notes the position and jumps when samples are next rendered. Negative ticks mean
// the start.
bool PSynthRender::SeekTick(int tick)
{
    return fluid_player_seek(static_cast<fluid_player_t*>(m_player), tick < 0 ? 0 : tick) == FLUID_OK;
}

// Controller 123 releases the sounding notes on each of the 16 channels, so they fade through
// their release and don't stop dead.
void PSynthRender::AllNotesOff()
{
    for (int channel = 0; channel < 16; ++channel)
        fluid_synth_cc(static_cast<fluid_synth_t*>(m_synth), channel, 123, 0);
}
