#pragma once

// Standard MIDI files as sound: a source that plays the file through the
// software synthesizer, and the job that renders one into a private
// temporary WAV file (the audio export and the audio-file opener).

#include "library/core/LProcess.h"
#include "library/midi/LMidiSong.h"
#include "library/sound/LSoundSource.h"

// The synthesizer's gain, live and in every export: General MIDI scores
// come out as loud as other music (about -15 to -22 dB RMS), 28 dB above
// the synthesizer's own default of 0.2; its limiter keeps the peaks of
// dense scores at -1 dBFS.
constexpr double kLMIDIFileRenderGain = 5.0;
// A render to a file is set to its own level, whatever its number of
// voices and how loud their instruments are: no more than this share of
// its samples above this level (dBFS).
constexpr double kLMIDIFileRenderLevel = -3.0;
constexpr double kLMIDIFileRenderShare = 0.0008;
constexpr int kLMIDIFileRenderRate = 44100;

class LMIDIFile {
public:
    // The file through the synthesizer at 44,100 Hz in stereo, all tracks,
    // reverb and chorus off; error code 1 when the file does not load, the
    // instrument's own code when the synthesizer fails. soundFont: null for
    // the one the settings name, else the default.
    static LSoundSource OpenSource(const char* path, LProcessInterface& process, const char* soundFont = nullptr,
                                   double gain = kLMIDIFileRenderGain);
};

// The gain at which a render to a file plays the MIDI file: no more than
// kLMIDIFileRenderShare of its samples above kLMIDIFileRenderLevel, measured
// by a first render (the one the render to a file makes). 0 when stopped
// or the file cannot be played.
double LMIDIFileMeasureGain(LProcessInterface& process, const char* path, const char* soundFont = nullptr);
// The same for a song about to play live, from its first seconds only, so
// that playing starts soon: what plays is what is exported, up to a loud
// passage later on, which the limiter holds. soundFont: null for the one
// the settings name, else the default.
double LMIDIFileMeasureSongGain(const LMidiSong& song, const char* soundFont, double seconds);
// The seconds a song is measured for before it plays.
constexpr double kLMIDIFileLiveMeasureSeconds = 30.0;

struct LMIDIFileToWavData {
    const char* path = nullptr; // the MIDI file, not owned
    char* output = nullptr;     // 260 bytes of the caller's; the WAV's path when done
    const char* soundFont = nullptr;
};

// Renders the file into a new file of its own in the temporary folder,
// "0XXXXXX.wav" made 0600, whose path goes to output. The WAV is the
// caller's when the result is done; on any other result it is removed
// again and output is "".
LProcessResult Process(LProcessInterface& process, LMIDIFileToWavData& job);

// The same as the audio export's renderer (MVExportRenderWavFunction): the
// WAV's path into wavPath, the SoundFont the settings name.
LProcessResult LMIDIFileRenderWav(LProcessInterface& process, const char* midiPath, char* wavPath);
