// The software synthesizer: FluidSynth with a General MIDI SoundFont,
// sounding through FluidSynth's own ALSA audio driver. Events go to it at
// once; the player waits for their due times.

#include <fluidsynth.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/PMidiOutput.h"

namespace {

// Holds three FluidSynth objects that build on each other: settings, synthesizer, audio driver.
// Open makes them in that order and either completes or, through Fail, leaves none behind, so
// m_synth alone tells whether the output is open.
class PMidiSynthOutput : public PMidiOutput {
public:
    PMidiSynthOutput(const char* soundFont, double gain) : m_soundFont(soundFont ? soundFont : ""), m_gain(gain) {}
    ~PMidiSynthOutput() override { Close(); }

    bool Open() override
    {
        if (m_synth)
            return true;
        // Checked before anything is made, so a missing font costs no cleanup. The regular-file
        // test also turns away a folder.
        struct stat st;
        if (m_soundFont.empty() || stat(m_soundFont.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "MIDI output: no SoundFont at \"%s\"\n", m_soundFont.c_str());
            return false;
        }
        m_settings = new_fluid_settings();
        if (!m_settings)
            return Fail("cannot make the synthesizer's settings");
        fluid_settings_setstr(m_settings, "audio.driver", "alsa");
        // The gain is kept as it was given and limited to 0 to 10 only here: 12 becomes 10, -1
        // becomes 0.
        fluid_settings_setnum(m_settings, "synth.gain", m_gain < 0 ? 0 : m_gain > 10 ? 10 : m_gain);
        m_synth = new_fluid_synth(m_settings);
        if (!m_synth)
            return Fail("cannot make the synthesizer");
        // The final 1 makes the channels look up their programs again, now that a font is there to
        // supply them.
        if (fluid_synth_sfload(m_synth, m_soundFont.c_str(), 1) == FLUID_FAILED)
            return Fail("cannot load the SoundFont");
        m_driver = new_fluid_audio_driver(m_settings, m_synth);
        if (!m_driver)
            return Fail("cannot open the audio output");
        return true;
    }

    // The driver goes first because it pulls samples from the synthesizer on its own thread; the
    // settings go last because both were made from them. Nulling the pointers makes a second call
    // harmless and lets Open start afresh.
    void Close() override
    {
        if (m_driver)
            delete_fluid_audio_driver(m_driver);
        if (m_synth)
            delete_fluid_synth(m_synth);
        if (m_settings)
            delete_fluid_settings(m_settings);
        m_driver = nullptr;
        m_synth = nullptr;
        m_settings = nullptr;
    }

    bool IsOpen() const override { return m_synth != nullptr; }

    // Takes one complete channel message. The low four bits of the status byte are the channel and
    // the high four the kind; missing data bytes count as 0. The time argument is ignored, so the
    // event sounds at once.
    bool Send(const uint8_t* bytes, unsigned count, int64_t) override
    {
        if (!m_synth || !bytes || count == 0)
            return false;
        const int channel = bytes[0] & 0x0F;
        const int a = count > 1 ? bytes[1] : 0;
        const int b = count > 2 ? bytes[2] : 0;
        int result = FLUID_FAILED;
        switch (bytes[0] & 0xF0) {
        case 0x80: result = fluid_synth_noteoff(m_synth, channel, a); break;
        // In MIDI a note-on with velocity 0 means note-off, so 0x90 0x3C 0x00 releases key 60.
        case 0x90: result = b ? fluid_synth_noteon(m_synth, channel, a, b) : fluid_synth_noteoff(m_synth, channel, a); break;
        case 0xA0: result = fluid_synth_key_pressure(m_synth, channel, a, b); break;
        case 0xB0: result = fluid_synth_cc(m_synth, channel, a, b); break;
        case 0xC0: result = fluid_synth_program_change(m_synth, channel, a); break;
        case 0xD0: result = fluid_synth_channel_pressure(m_synth, channel, a); break;
        // The bend is 14 bits, low seven first: data bytes 0x00 and 0x40 give 0 | (64 << 7) =
        // 8192, the centre.
        case 0xE0: result = fluid_synth_pitch_bend(m_synth, channel, a | (b << 7)); break;
        // System messages (0xF0 and up) have no channel; they keep FLUID_FAILED and the call
        // answers false.
        default: break;
        }
        // A note-off of a silent key is not a failure of the device.
        return result == FLUID_OK || (bytes[0] & 0xF0) == 0x80 || (bytes[0] & 0xF0) == 0x90;
    }

private:
    // Returns false so that Open can report, clean up and leave in one statement.
    bool Fail(const char* what)
    {
        std::fprintf(stderr, "MIDI output: %s\n", what);
        Close();
        return false;
    }

    std::string m_soundFont;
    double m_gain;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
};

} // namespace

PMidiOutput* PMidiCreateSynthOutput(const char* soundFontPath, double gain)
{
    return new PMidiSynthOutput(soundFontPath, gain);
}
