#pragma once

// The time transforms of sound-convert (--speed, --grains, --reverse,
// --loop) and its metronome and clicks subcommands.
#include "library/sound/LSoundSource.h"

struct TransformOptions {
    double speed = 0;   // phase vocoder factor; 0 for none
    double grains = 0;  // grain speed factor; 0 for none
    bool reverse = false;
    bool loop = false;
    long long loopStart = 0;
    long long loopEnd = 0;
};

// Takes argv[i] (and its values) when it is a transform option: true with
// i on the option's last word; ok false when its values are bad.
bool ParseTransformOption(int argc, char** argv, int& i, TransformOptions& options, bool& ok);
// The transforms over the source, positioned to play from their start; an
// error text on failure.
bool ApplyTransforms(const TransformOptions& options, LSoundSource& source, char* error, unsigned long size);
const char* TransformUsage();

// sound-convert metronome TEMPOS OUT ...
int RunMetronome(int argc, char** argv);
// sound-convert clicks FOLDER: the three metronome clicks as 16-bit WAV files.
int RunClicks(int argc, char** argv);
