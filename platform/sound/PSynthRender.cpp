// FluidSynth rendering offline: the same settings as its own command line's
// file renderer (sample timing), so that both give the same samples.
#include "platform/sound/PSynthRender.h"

#include <fluidsynth.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Text longer than size is cut, with the terminator kept; a null buffer or a size of 0 means the
// caller does not want the reason.
void SetError(char* error, size_t size, const char* text)
{
    if (error && size)
        std::snprintf(error, size, "%s", text);
}
} // namespace

namespace {
// The synthesizer's library is opened when the first synthesizer is made:
// linked at start-up, it and what it pulls in cost every run of every
// program that never plays a note some ten milliseconds.
struct PSynthLibrary {
    // decltype takes each pointer's type from FluidSynth's header without creating a link-time
    // reference to the function. The leading :: is needed because each member bears the name of
    // the function it points to.
    decltype(&::delete_fluid_player) delete_fluid_player = nullptr;
    decltype(&::delete_fluid_settings) delete_fluid_settings = nullptr;
    decltype(&::delete_fluid_synth) delete_fluid_synth = nullptr;
    decltype(&::fluid_player_add_mem) fluid_player_add_mem = nullptr;
    decltype(&::fluid_player_get_status) fluid_player_get_status = nullptr;
    decltype(&::fluid_player_play) fluid_player_play = nullptr;
    decltype(&::fluid_player_seek) fluid_player_seek = nullptr;
    decltype(&::fluid_player_stop) fluid_player_stop = nullptr;
    decltype(&::fluid_settings_setint) fluid_settings_setint = nullptr;
    decltype(&::fluid_settings_setnum) fluid_settings_setnum = nullptr;
    decltype(&::fluid_settings_setstr) fluid_settings_setstr = nullptr;
    decltype(&::fluid_synth_cc) fluid_synth_cc = nullptr;
    decltype(&::fluid_synth_channel_pressure) fluid_synth_channel_pressure = nullptr;
    decltype(&::fluid_synth_get_active_voice_count) fluid_synth_get_active_voice_count = nullptr;
    decltype(&::fluid_synth_key_pressure) fluid_synth_key_pressure = nullptr;
    decltype(&::fluid_synth_noteoff) fluid_synth_noteoff = nullptr;
    decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
    decltype(&::fluid_synth_pitch_bend) fluid_synth_pitch_bend = nullptr;
    decltype(&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
    decltype(&::fluid_synth_set_gain) fluid_synth_set_gain = nullptr;
    decltype(&::fluid_synth_sfload) fluid_synth_sfload = nullptr;
    decltype(&::fluid_synth_write_float) fluid_synth_write_float = nullptr;
    decltype(&::new_fluid_player) new_fluid_player = nullptr;
    decltype(&::new_fluid_settings) new_fluid_settings = nullptr;
    decltype(&::new_fluid_synth) new_fluid_synth = nullptr;
    // True only when the lookups of all the pointers above succeeded. PSynthRenderMakeSynth tests
    // it before the first call through the table; later calls rely on that test.
    bool loaded = false;
};

template <class F>
bool LoadSynthFunction(F& function, void* library, const char* name)
{
    // With glibc a null handle makes dlsym search the program's global scope instead of failing,
    // so a library that did not open is turned into a null pointer here.
    function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

// The handle is not kept and the library is never closed, so the pointers stay valid until the
// process ends. If dlopen fails, the lookups all yield null and loaded stays false.
PSynthLibrary LoadSynthLibrary()
{
    PSynthLibrary f;
    void* library = dlopen(DUVEZIZ_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
    bool ok = true;
    // Each lookup stands left of "&& ok" so that it runs even after an earlier miss. A further
    // function needs both a member in the table and a line here, or its pointer stays null while
    // loaded is true.
    ok = LoadSynthFunction(f.delete_fluid_player, library, "delete_fluid_player") && ok;
    ok = LoadSynthFunction(f.delete_fluid_settings, library, "delete_fluid_settings") && ok;
    ok = LoadSynthFunction(f.delete_fluid_synth, library, "delete_fluid_synth") && ok;
    ok = LoadSynthFunction(f.fluid_player_add_mem, library, "fluid_player_add_mem") && ok;
    ok = LoadSynthFunction(f.fluid_player_get_status, library, "fluid_player_get_status") && ok;
    ok = LoadSynthFunction(f.fluid_player_play, library, "fluid_player_play") && ok;
    ok = LoadSynthFunction(f.fluid_player_seek, library, "fluid_player_seek") && ok;
    ok = LoadSynthFunction(f.fluid_player_stop, library, "fluid_player_stop") && ok;
    ok = LoadSynthFunction(f.fluid_settings_setint, library, "fluid_settings_setint") && ok;
    ok = LoadSynthFunction(f.fluid_settings_setnum, library, "fluid_settings_setnum") && ok;
    ok = LoadSynthFunction(f.fluid_settings_setstr, library, "fluid_settings_setstr") && ok;
    ok = LoadSynthFunction(f.fluid_synth_cc, library, "fluid_synth_cc") && ok;
    ok = LoadSynthFunction(f.fluid_synth_channel_pressure, library, "fluid_synth_channel_pressure") && ok;
    ok = LoadSynthFunction(f.fluid_synth_get_active_voice_count, library, "fluid_synth_get_active_voice_count") && ok;
    ok = LoadSynthFunction(f.fluid_synth_key_pressure, library, "fluid_synth_key_pressure") && ok;
    ok = LoadSynthFunction(f.fluid_synth_noteoff, library, "fluid_synth_noteoff") && ok;
    ok = LoadSynthFunction(f.fluid_synth_noteon, library, "fluid_synth_noteon") && ok;
    ok = LoadSynthFunction(f.fluid_synth_pitch_bend, library, "fluid_synth_pitch_bend") && ok;
    ok = LoadSynthFunction(f.fluid_synth_program_change, library, "fluid_synth_program_change") && ok;
    ok = LoadSynthFunction(f.fluid_synth_set_gain, library, "fluid_synth_set_gain") && ok;
    ok = LoadSynthFunction(f.fluid_synth_sfload, library, "fluid_synth_sfload") && ok;
    ok = LoadSynthFunction(f.fluid_synth_write_float, library, "fluid_synth_write_float") && ok;
    ok = LoadSynthFunction(f.new_fluid_player, library, "new_fluid_player") && ok;
    ok = LoadSynthFunction(f.new_fluid_settings, library, "new_fluid_settings") && ok;
    ok = LoadSynthFunction(f.new_fluid_synth, library, "new_fluid_synth") && ok;
    f.loaded = ok;
    return f;
}

const PSynthLibrary& Fluid()
{
    // The static's initialization runs once, even with several threads calling. A failed load is
    // remembered as well and is not tried again in this process.
    static const PSynthLibrary library = LoadSynthLibrary();
    return library;
}
} // namespace

namespace {
double ClampGain(double gain) { return gain < 0 ? 0 : gain > 10 ? 10 : gain; }
} // namespace

// The settings and synthesizer both renderers share; null (with the reason)
// when the SoundFont cannot be used.
static bool PSynthRenderMakeSynth(const char* soundFont, int rate, double gain, void*& settingsOut, void*& synthOut,
                                  char* error, size_t errorSize)
{
    // The outputs are written as soon as each object exists, also on the way to a failure: the
    // caller stores them in its PSynthRender, whose destructor then frees whatever was made.
    struct stat st;
    if (!soundFont || stat(soundFont, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, errorSize, "no SoundFont");
        return false;
    }
    if (rate < 8000 || rate > 384000) {
        SetError(error, errorSize, "bad sample rate");
        return false;
    }
    // This must come before the first call through the table, since any of its pointers may be
    // null when the load failed.
    if (!Fluid().loaded) {
        SetError(error, errorSize, "cannot load the synthesizer library");
        return false;
    }
    fluid_settings_t* settings = Fluid().new_fluid_settings();
    settingsOut = settings;
    if (!settings) {
        SetError(error, errorSize, "cannot make the synthesizer's settings");
        return false;
    }
    // The settings have to be complete before new_fluid_synth, which reads them while building the
    // synthesizer.
    Fluid().fluid_settings_setnum(settings, "synth.sample-rate", rate);
    Fluid().fluid_settings_setnum(settings, "synth.gain", ClampGain(gain));
    Fluid().fluid_settings_setint(settings, "synth.reverb.active", 0);
    Fluid().fluid_settings_setint(settings, "synth.chorus.active", 0);
    // The player's clock advances with the samples written, not with the system's time, so
    // rendering may run faster or slower than real time without moving events.
    Fluid().fluid_settings_setstr(settings, "player.timing-source", "sample");
    Fluid().fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_synth_t* synth = Fluid().new_fluid_synth(settings);
    synthOut = synth;
    // The last argument makes the channels choose their presets anew, now that the font is there
    // to supply them.
    if (!synth || Fluid().fluid_synth_sfload(synth, soundFont, 1) == FLUID_FAILED) {
        SetError(error, errorSize, "cannot load the SoundFont");
        return false;
    }
    return true;
}

// Goes from the synthesizer to a player attached to it, and starts that player; no sound is made
// until Render asks for frames. On success the caller owns the result and must delete it.
PSynthRender* PSynthRender::Create(const char* soundFont, const uint8_t* midi, size_t size, int rate, double gain,
                                   char* error, size_t errorSize)
{
    SetError(error, errorSize, "");
    // 14 bytes is the length of a standard MIDI header chunk: 4 for its tag, 4 for its length and
    // 6 of data. Nothing shorter can be a file.
    if (!midi || size < 14) {
        SetError(error, errorSize, "no MIDI file");
        return nullptr;
    }
    PSynthRender* render = new PSynthRender(rate);
    if (!PSynthRenderMakeSynth(soundFont, rate, gain, render->m_settings, render->m_synth, error, errorSize)) {
        delete render;
        return nullptr;
    }
    fluid_player_t* player = Fluid().new_fluid_player(static_cast<fluid_synth_t*>(render->m_synth));
    // Stored before the checks so that deleting render also frees a player that was made but could
    // not take the file.
    render->m_player = player;
    if (!player || Fluid().fluid_player_add_mem(player, midi, size) != FLUID_OK || Fluid().fluid_player_play(player) != FLUID_OK) {
        SetError(error, errorSize, "cannot play the MIDI file");
        delete render;
        return nullptr;
    }
    return render;
}

PSynthRender* PSynthRender::CreateLive(const char* soundFont, int rate, double gain, char* error, size_t errorSize)
{
    SetError(error, errorSize, "");
    PSynthRender* render = new PSynthRender(rate);
    // m_player stays null here, so IsPlaying and SeekTick return false for a live synthesizer.
    if (!PSynthRenderMakeSynth(soundFont, rate, gain, render->m_settings, render->m_synth, error, errorSize)) {
        delete render;
        return nullptr;
    }
    return render;
}

// Teardown goes against the order of creation: the player uses the synthesizer, and the
// synthesizer uses the settings. The null checks also let a half-made object be deleted, even when
// the library never loaded and the table holds no usable pointers.
PSynthRender::~PSynthRender()
{
    if (m_player) {
        Fluid().fluid_player_stop(static_cast<fluid_player_t*>(m_player));
        Fluid().delete_fluid_player(static_cast<fluid_player_t*>(m_player));
    }
    if (m_synth)
        Fluid().delete_fluid_synth(static_cast<fluid_synth_t*>(m_synth));
    if (m_settings)
        Fluid().delete_fluid_settings(static_cast<fluid_settings_t*>(m_settings));
}

bool PSynthRender::Render(float* stereo, int frames)
{
    if (!RenderRaw(stereo, frames))
        return false;
    // Limiting comes after the copy out of m_carry, which holds raw samples, so each frame is
    // limited once and in playing order, however the caller splits its reads.
    Limit(stereo, frames);
    return true;
}

bool PSynthRender::RenderRaw(float* stereo, int frames)
{
    // Always in whole periods of the command line renderer (64 frames),
    // whatever the callers' sizes: the player is timed per write, so other
    // pieces would move events.
    fluid_synth_t* synth = static_cast<fluid_synth_t*>(m_synth);
    // Frames left from the last period go out first. For example, a first read of 100 frames
    // writes one period of 64 directly, renders another into m_carry and takes 36 of it; the next
    // read starts with the remaining 28.
    int done = 0;
    while (done < frames && m_carryAt < kPeriod) {
        stereo[2 * done] = m_carry[2 * m_carryAt];
        stereo[2 * done + 1] = m_carry[2 * m_carryAt + 1];
        ++done;
        ++m_carryAt;
    }
    // Both channels go to the same buffer, left from offset 0 and right from offset 1, each with a
    // step of 2, which gives interleaved stereo.
    for (; frames - done >= kPeriod; done += kPeriod) {
        float* at = stereo + 2 * done;
        if (Fluid().fluid_synth_write_float(synth, kPeriod, at, 0, 2, at, 1, 2) != FLUID_OK)
            return false;
    }
    // Getting here means that m_carry is used up, so it can be overwritten. If the write fails,
    // m_carryAt still equals kPeriod and the next read takes nothing from it.
    if (done < frames) {
        if (Fluid().fluid_synth_write_float(synth, kPeriod, m_carry, 0, 2, m_carry, 1, 2) != FLUID_OK)
            return false;
        for (m_carryAt = 0; done < frames; ++done, ++m_carryAt) {
            stereo[2 * done] = m_carry[2 * m_carryAt];
            stereo[2 * done + 1] = m_carry[2 * m_carryAt + 1];
        }
    }
    return true;
}

void PSynthRender::Limit(float* stereo, int frames)
{
    float gain = m_limitGain;
    for (int i = 0; i < frames; ++i) {
        float* frame = stereo + 2 * i;
        const float peak = std::max(std::fabs(frame[0]), std::fabs(frame[1]));
        if (peak * gain > kCeiling)
            gain = kCeiling / peak;
        if (gain < 1.0f) {
            // Clamped too: the product may round just past the ceiling.
            frame[0] = std::clamp(frame[0] * gain, -kCeiling, kCeiling);
            frame[1] = std::clamp(frame[1] * gain, -kCeiling, kCeiling);
            gain += (1.0f - gain) * m_release;
            // The approach to 1 is exponential and slows down as it nears, so it is ended here;
            // from then on frames below the ceiling pass unchanged.
            if (gain > 0.99999f)
                gain = 1.0f;
        }
    }
    // Kept for the next call, so that a recovery under way continues across buffers without a jump
    // in level.
    m_limitGain = gain;
}

bool PSynthRender::SeekTick(int tick)
{
    // Drops the rest of the period rendered before the seek, which would otherwise be heard ahead
    // of the new position.
    m_carryAt = kPeriod;
    return m_player && Fluid().fluid_player_seek(static_cast<fluid_player_t*>(m_player), tick < 0 ? 0 : tick) == FLUID_OK;
}

bool PSynthRender::IsPlaying() const
{
    return m_player && Fluid().fluid_player_get_status(static_cast<fluid_player_t*>(m_player)) == FLUID_PLAYER_PLAYING;
}

bool PSynthRender::HasActiveVoices() const
{
    return m_synth && Fluid().fluid_synth_get_active_voice_count(static_cast<fluid_synth_t*>(m_synth)) > 0;
}

bool PSynthRender::Send(const uint8_t* bytes, unsigned count)
{
    fluid_synth_t* synth = static_cast<fluid_synth_t*>(m_synth);
    if (!synth || !bytes || count == 0 || count > 3)
        return false;
    // The low nibble of the status byte is the channel, and data bytes are cut to 7 bits, with 0
    // for missing ones. 93 3C 64 in hex is thus channel 3, key 60, velocity 100.
    const int channel = bytes[0] & 0x0F;
    const int a = count > 1 ? bytes[1] & 0x7F : 0;
    const int b = count > 2 ? bytes[2] & 0x7F : 0;
    int result = FLUID_FAILED;
    switch (bytes[0] & 0xF0) {
    case 0x80: result = Fluid().fluid_synth_noteoff(synth, channel, a); break;
    // In MIDI a note-on with velocity 0 means note-off.
    case 0x90: result = b ? Fluid().fluid_synth_noteon(synth, channel, a, b) : Fluid().fluid_synth_noteoff(synth, channel, a); break;
    case 0xA0: result = Fluid().fluid_synth_key_pressure(synth, channel, a, b); break;
    case 0xB0: result = Fluid().fluid_synth_cc(synth, channel, a, b); break;
    case 0xC0: result = Fluid().fluid_synth_program_change(synth, channel, a); break;
    case 0xD0: result = Fluid().fluid_synth_channel_pressure(synth, channel, a); break;
    // The low 7 bits come first: E0 00 40 in hex gives 0 | (64 << 7) = 8192, the centre of the
    // 14-bit range.
    case 0xE0: result = Fluid().fluid_synth_pitch_bend(synth, channel, a | (b << 7)); break;
    // System messages (F0 and up) and bytes without the status bit leave result at FLUID_FAILED,
    // so Send returns false.
    default: break;
    }
    // A note-off of a silent key is not a failure of the device.
    return result == FLUID_OK || (bytes[0] & 0xF0) == 0x80 || (bytes[0] & 0xF0) == 0x90;
}

void PSynthRender::SetGain(double gain)
{
    if (m_synth)
        Fluid().fluid_synth_set_gain(static_cast<fluid_synth_t*>(m_synth), static_cast<float>(ClampGain(gain)));
}

void PSynthRender::AllNotesOff()
{
    // The controller releases the notes rather than cutting them, so HasActiveVoices can stay true
    // for a while afterwards.
    for (int channel = 0; channel < 16; ++channel)
        Fluid().fluid_synth_cc(static_cast<fluid_synth_t*>(m_synth), channel, 123, 0);
}
