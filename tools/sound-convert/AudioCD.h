#pragma once

// sound-convert cd: the machine's optical drives, a disc's tracks (with the
// online lookup on request) and one track copied into a 16-bit WAV file.
int RunAudioCD(int argc, char** argv);
