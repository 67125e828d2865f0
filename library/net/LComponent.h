#pragma once

// Components: programs and libraries that the program finds at run time
// instead of carrying them. On this build a component is an executable
// file named by its identifier, looked for in the "components" folder of
// the bundle's resources first and then on PATH (absolute entries only);
// the zip library and zlib are linked in and always there. Components are
// never downloaded; shared resources (large data files, such as the
// transcriber's model) are, as zip archives.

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

// A component that ships as several files in components/name: true when
// every one of the count files exists there; path (260 bytes) is then that
// folder joined with the first file, else the folder.
bool LComponentIsFFmpegComponentInstalled(char* path, const char* name, const char* const* files,
                                          uint64_t count);
// The same below a given components folder.
bool LComponentLookUpFiles(const char* componentsFolder, char* path, const char* name, const char* const* files,
                           uint64_t count);

// The zip library and zlib: linked in on this build.
constexpr const char* kLComponentMiniZip = "minizip";
constexpr const char* kLComponentZlib = "zlib";

// Large data files that the maker's programs share (the transcriber's
// model), kept per user under the data folder:
// "<data>/Razidu Zerodivi/Components/shared/<name>".
// The folder, made when missing; false when it is not there afterwards.
bool LComponentGetSharedResourceFolder(char* out);
// The resource's path in that folder (260 bytes); true when it exists.
bool LComponentSharedResourceGetPath(const char* name, char* out);

// Fetches a missing resource as "https://<host>/components/shared/<name>.zip"
// from the download hosts in order, two attempts each, checks it against
// the SHA-1 digest published beside it ("<name>.zip.sha1", 40 hex digits),
// and unpacks it into the resource's path. True when the resource exists
// afterwards; no archive is left behind.
bool LComponentSharedResourceGetPathDownload(LProcessInterface& process, const char* name, char* out);

// One host: fetches the archive to archivePath and its digest and checks it;
// with retry a failed first attempt is tried once more. A failed or
// unverified download deletes the archive. 0 done, 1 stopped, 2 failed.
LProcessResult ProcessDownloadComponentSharedResource(LProcessInterface& process, const char* host,
                                                      const char* name, const char* archivePath, bool retry);

// The download hosts are settings of this section, tried in this order;
// the defaults come from the build (none unless it supplies them). A host
// may carry a port ("host:port").
constexpr const char* kLComponentSettingsSection = "Components";
constexpr const char* kLComponentDownloadHostNames[2] = {"DownloadHost1", "DownloadHost2"};
#ifndef DUVEZIZ_COMPONENT_DOWNLOAD_HOST_1
#define DUVEZIZ_COMPONENT_DOWNLOAD_HOST_1 ""
#endif
#ifndef DUVEZIZ_COMPONENT_DOWNLOAD_HOST_2
#define DUVEZIZ_COMPONENT_DOWNLOAD_HOST_2 ""
#endif
// The host of that place (0 or 1) into out (260 bytes); false when none.
bool LComponentGetDownloadHost(int which, char* out);
