#pragma once

// Components: programs and libraries that the program finds at run time
// instead of carrying them. On this build a component is an executable
// file named by its identifier, looked for in the "components" folder of
// the bundle's resources first and then on PATH (absolute entries only).
// Nothing is ever downloaded.

#include "library/core/LProcess.h"

// The identifiers of the decoder components, by role. Where a Debian
// program takes the command line that its role is run with, the
// identifier is that program's name.
constexpr const char* kLComponentOggVorbisDecoder = "oggdec";       // vorbis-tools
constexpr const char* kLComponentAACDecoder = "faad";               // faad
constexpr const char* kLComponentSpeexDecoder = "speexdec";         // speex
constexpr const char* kLComponentWindowsMediaDecoder = "ffmpeg";    // ffmpeg
constexpr const char* kLComponentMusepackDecoder = "mpcdec";        // musepack-tools
constexpr const char* kLComponentMP3Encoder = "lame";               // lame
// No Debian program takes these roles' command lines: they are found only
// when a program of that name is installed.
constexpr const char* kLComponentAMRDecoder = "duveziz-amrdec";
constexpr const char* kLComponentSoundDesignerIIDecoder = "duveziz-sd2dec";
constexpr const char* kLComponentQCPDecoder = "duveziz-qcpdec";
constexpr const char* kLComponentRCAVOCDecoder = "duveziz-rcavocdec";

// The lookup in a given components folder, then on PATH. path (260 bytes)
// receives the component's executable when it is found, else the place it
// would have in the folder (empty when that does not fit). False for a
// name that is empty or not a plain file name.
bool LComponentLookUp(const char* componentsFolder, const char* name, char* path);

// The same in the bundle's own "components" folder.
bool LComponentIsComponentInstalled(const char* name, char* path);

// As LComponentIsComponentInstalled; a missing component is not fetched.
bool LComponentGetPathDownload(LProcessInterface& process, const char* name, char* path);

// Large data files that the maker's programs share (the transcriber's
// model), kept per user under the data folder:
// "<data>/Razidu Zerodivi/Components/shared/<name>".
// The folder, made when missing; false when it is not there afterwards.
bool LComponentGetSharedResourceFolder(char* out);
// The resource's path in that folder (260 bytes); true when it exists.
bool LComponentSharedResourceGetPath(const char* name, char* out);
