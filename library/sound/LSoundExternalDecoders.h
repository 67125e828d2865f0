#pragma once

// Decoding jobs that write a file for the general opener to read: external
// decoder components run as a command line, and the PC Dart dictation
// files, whose TrueSpeech data only needs a WAV header.
//
// A command line is built as text, each path escaped and between double
// quotes, and is then split into an argument vector by the same quoting
// rules: the component runs without a shell, and each path reaches it as
// one literal argument.

#include "library/core/LProcess.h"

template <class T>
class LStringListTemplate;

struct LQCPDecodeData {
    const char* source = nullptr;
    char output[260] = {}; // filled by the job
};

struct LRCAVOCDecodeData {
    const char* source = nullptr;
    char output[260] = {}; // filled by the job
};

// The output is raw 16-bit little-endian mono samples at 8,000 Hz.
struct LAMRDecode {
    const char* source = nullptr;
    const char* output = nullptr;
};

struct LCmdLineConvertToWav {
    const char* source = nullptr;
    const char* output = nullptr; // a WAV file
};

struct LPCDartDecode {
    const char* source = nullptr;
    const char* output = nullptr; // a WAV file
};

// A row of the command-line route: the format takes the component's path,
// then the output and input paths (the input first when inputFirst).
struct LCommandLineDecodeRow {
    const char* extension;
    const char* format;
    bool inputFirst;
};
constexpr int kLCommandLineDecodeCount = 14;
extern const LCommandLineDecodeRow LCommandLineDecodeList[kLCommandLineDecodeCount];

// The command-line buffer's size.
constexpr int kLCommandLineSize = 600;

// The component for an extension (with its dot, any case) into name (260
// bytes); empty when there is none.
void LGenSourceGetComponentName(char* name, const char* extension);

// The route's command line into line (600 bytes) for the input path's
// extension; false when the extension has no row, the component is not
// available (componentName then holds its name) or the line does not fit.
bool LGetCommandLineDecoderLine(LProcessInterface& process, char* line, const char* input, const char* output,
                                char* componentName);

// Splits a line built here: blanks separate arguments; between double
// quotes a backslash takes the next '"', '`', '$' or '\' literally. False
// for an unterminated quote or an empty line.
bool LCommandLineSplit(const char* line, LStringListTemplate<char>& arguments);

LProcessResult Process(LProcessInterface& process, LQCPDecodeData& job);
LProcessResult Process(LProcessInterface& process, LRCAVOCDecodeData& job);
LProcessResult Process(LProcessInterface& process, const LAMRDecode& job);
LProcessResult Process(LProcessInterface& process, const LCmdLineConvertToWav& job);
LProcessResult Process(LProcessInterface& process, LPCDartDecode& job);

// The PC Dart layout: a header, then 32-byte TrueSpeech blocks.
constexpr int kLPCDartHeaderBytes = 1024;
constexpr int kLPCDartWaveHeaderBytes = 78;

// A fresh private file "0XXXXXX" + suffix in the temporary folder; out
// (260 bytes) is empty when none could be made.
bool LDecoderMakeTempPath(char* out, const char* suffix);

// The maker's web pages that the error texts point to: settings of section
// "WebPages", with placeholder addresses as defaults.
enum LSoundWebPage : int {
    kLSoundWebPageSupportedFormats = 0,
    kLSoundWebPageCodecs = 1,
    kLSoundWebPageTranscription = 2,
    kLSoundWebPageComponents = 3,
};
// The address into out (260 bytes); returns out.
const char* LSoundWebPageAddress(LSoundWebPage page, char* out);
