/*
 * Turns audio files of foreign formats into WAV files, mostly by running a separate decoder
 * component. A job finds the component's path, formats a quoted command line, splits it again into
 * arguments and runs it, on a temporary copy of the source where the decoder needs one. The
 * dictation job at the end runs no component: it puts a new WAV header before the unchanged data.
 * Copies are deleted on each way out, and a stop request is looked at between the steps.
 */
#include "library/sound/LSoundExternalDecoders.h"

#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/core/LStringList.h"
#include "library/net/LComponent.h"

// The first %s is the component's path; the last field tells whether the input comes before the
// output. The quotes keep a path with spaces in one argument when the line is split. A row is of
// use only if LGenSourceGetComponentName also knows its extension.
const LCommandLineDecodeRow LCommandLineDecodeList[kLCommandLineDecodeCount] = {
    {".oga", "\"%s\" -o \"%s\" \"%s\"", false},
    {".ogg", "\"%s\" -o \"%s\" \"%s\"", false},
    {".flac", "\"%s\" -d -o \"%s\" -F \"%s\"", false},
    {".aac", "\"%s\" -d -o \"%s\" \"%s\"", false},
    {".m4a", "\"%s\" -d -o \"%s\" \"%s\"", false},
    {".m4r", "\"%s\" -d -o \"%s\" \"%s\"", false},
    {".mp4", "\"%s\" -d -o \"%s\" \"%s\"", false},
    {".caf", "\"%s\" \"%s\" \"%s\"", true},
    {".sd2", "\"%s\" \"%s\" \"%s\"", true},
    {".spx", "\"%s\" \"%s\" \"%s\"", true},
    {".opus", "\"%s\" \"%s\" \"%s\"", true},
    {".wma", "\"%s\" -i \"%s\" -vn -f wav \"%s\"", true},
    {".wmv", "\"%s\" -i \"%s\" -vn -f wav \"%s\"", true},
    {".mpc", "\"%s\" \"%s\" \"%s\"", true},
};

namespace {

// Case does not matter, and the dot is part of the comparison.
bool LDecoderIsOneOf(const char* extension, std::initializer_list<const char*> list)
{
    for (const char* item : list)
        if (strcasecmp(extension, item) == 0)
            return true;
    return false;
}

// The target must hold 260 bytes; a longer name is cut and still terminated.
void LDecoderCopyName(char* out, const char* name)
{
    std::snprintf(out, 260, "%s", name);
}

// Escapes the texts and formats them into line; false (line empty) when
// an escaped text or the line would be cut.
bool LDecoderFormatLine(char* line, const char* format, const char* a, const char* b, const char* c)
{
    line[0] = 0;
    char ea[260], eb[260], ec[260] = {};
    // A null third text chooses the two-argument form, so the format must have as many %s as there
    // are texts.
    if (!LFile::EscapeFilePath(a, ea) || !LFile::EscapeFilePath(b, eb) || (c && !LFile::EscapeFilePath(c, ec)))
        return false;
    const int n = c ? std::snprintf(line, kLCommandLineSize, format, ea, eb, ec)
                    : std::snprintf(line, kLCommandLineSize, format, ea, eb);
    // snprintf returns the length the whole text would have had, so a value of the buffer size or
    // more means it was cut. A cut line could name a different file, so it is emptied instead.
    if (n < 0 || n >= kLCommandLineSize) {
        line[0] = 0;
        return false;
    }
    return true;
}

// Runs a line built here, the bar indeterminate meanwhile. The decoder's
// exit status is not judged: the opener finds out when it reads the output.
LProcessResult LDecoderRunLine(LProcessInterface& process, const char* line)
{
    LStringListTemplate<char> arguments;
    // Splitting undoes the quoting and escaping of LDecoderFormatLine, so the paths come back as
    // they were. The first argument is the program and the rest are passed on as a list.
    if (!LCommandLineSplit(line, arguments) || arguments.GetCount() == 0)
        return LProcessResultFailed;
    LStringListTemplate<char> rest;
    for (uint64_t i = 1; i < arguments.GetCount(); ++i)
        if (!rest.Add(arguments[i]))
            return LProcessResultFailed;
    // The failures above return before the bar is switched, which keeps the on and off calls
    // paired.
    process.SetProgressIndeterminateOn();
    int exitCode = -1;
    const LProcessResult result = ProcessRunCommandLineProcessWithExitCode(
        process, arguments[0], rest, LProgramOutputNull, nullptr, kLProcessWaitForever, exitCode);
    process.SetProgressIndeterminateOff();
    return result;
}

void LDecoderSetFileStatus(LProcessInterface& process, const char* title, const char* path)
{
    process.SetStatus(title, 0);
    char name[260];
    // Only the file name is shown, on the second status line; a null path shows as empty text.
    LFile::_GetFileFromPath(name, path ? path : "");
    process.SetStatus(name, 1);
}

// A private copy of the source under a fresh temporary name with the
// suffix; false (copy empty, nothing left behind) when it cannot be made.
bool LDecoderCopyToTemp(const char* source, const char* suffix, char* copy)
{
    // This already creates an empty file under the new name, which is why a failed copy has to
    // unlink it.
    if (!LDecoderMakeTempPath(copy, suffix))
        return false;
    if (!source || !LFile::CopyFile(source, copy)) {
        unlink(copy);
        copy[0] = 0;
        return false;
    }
    return true;
}

// The two-argument jobs (QCP, RCA VOC): the component decodes a copy of
// the source into a WAV file beside the copy.
LProcessResult LDecoderRunOnCopy(LProcessInterface& process, const char* component, const char* source,
                                 const char* suffix, const char* switchText, char* output)
{
    output[0] = 0;
    char path[260];
    // The component is looked up before the copy is made, so a missing one leaves nothing to
    // delete.
    if (!LComponentGetPathDownload(process, component, path))
        return LProcessResultFailed;
    char copy[260];
    if (!LDecoderCopyToTemp(source, suffix, copy))
        return LProcessResultFailed;
    char line[kLCommandLineSize];
    LProcessResult result = LProcessResultFailed;
    // The output path is the copy's with another extension, so a copy named 0abcdef.voc leads to
    // 0abcdef.wav in the same folder. It can stay filled in after a failed run, so callers must go
    // by the result.
    if (LFile::_ApplyNewFileExtension(output, copy, ".wav")) {
        // Only whether switchText is null matters; the switch itself stands in the format.
        const bool built = switchText ? LDecoderFormatLine(line, "\"%s\" -w \"%s\"", path, copy, nullptr)
                                      : LDecoderFormatLine(line, "\"%s\" \"%s\"", path, copy, nullptr);
        if (built)
            result = LDecoderRunLine(process, line);
    } else {
        output[0] = 0;
    }
    // The copy goes whatever the result was, while the WAV file is left to the caller.
    unlink(copy);
    return result;
}

// Low byte first, as WAV headers need: 240 is stored as F0 00.
void LDecoderPut16(unsigned char* at, unsigned value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// Low byte first on a machine of either byte order: 8000, hex 1F40, is stored as 40 1F 00 00.
void LDecoderPut32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

// Gives the component for an extension with its dot, or empty text when there is none. The name
// buffer must hold 260 bytes.
void LGenSourceGetComponentName(char* name, const char* extension)
{
    if (!name)
        return;
    name[0] = 0;
    if (!extension)
        return;
    const char* component = "";
    if (LDecoderIsOneOf(extension, {".oga", ".ogg"}))
        component = kLComponentOggVorbisDecoder;
    else if (LDecoderIsOneOf(extension, {".aac", ".m4a", ".m4b", ".m4r", ".mp4"}))
        component = kLComponentAACDecoder;
    else if (LDecoderIsOneOf(extension, {".amr"}))
        component = kLComponentAMRDecoder;
    else if (LDecoderIsOneOf(extension, {".spx"}))
        component = kLComponentSpeexDecoder;
    else if (LDecoderIsOneOf(extension, {".sd2"}))
        component = kLComponentSoundDesignerIIDecoder;
    else if (LDecoderIsOneOf(extension, {".wma", ".wmv"}))
        component = kLComponentWindowsMediaDecoder;
    else if (LDecoderIsOneOf(extension, {".mpc"}))
        component = kLComponentMusepackDecoder;
    else if (LDecoderIsOneOf(extension, {".mp3"}))
        component = kLComponentMP3Encoder;
    LDecoderCopyName(name, component);
}

// Builds the line for an input by its extension. On failure the component name tells the reasons
// apart: filled in, the component is known but was not located; empty, there is no row or no
// component for the extension. The WAV job chooses its error text by this.
bool LGetCommandLineDecoderLine(LProcessInterface& process, char* line, const char* input, const char* output,
                                char* componentName)
{
    // Both results are emptied before the arguments are checked, so they are defined on each
    // failing return.
    if (componentName)
        componentName[0] = 0;
    if (line)
        line[0] = 0;
    if (!line || !input || !output)
        return false;
    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, input);
    const LCommandLineDecodeRow* row = nullptr;
    for (const LCommandLineDecodeRow& r : LCommandLineDecodeList)
        if (strcasecmp(r.extension, extension) == 0) {
            row = &r;
            break;
        }
    if (!row)
        return false;
    char name[260];
    LGenSourceGetComponentName(name, extension);
    // Copied before the lookup below, so that the name survives when the component is not located.
    if (componentName)
        LDecoderCopyName(componentName, name);
    char path[260];
    if (!name[0] || !LComponentGetPathDownload(process, name, path))
        return false;
    // The order of the two paths has to follow the row's format; swapped, the decoder would read
    // from the output and write to the input.
    return row->inputFirst ? LDecoderFormatLine(line, row->format, path, input, output)
                           : LDecoderFormatLine(line, row->format, path, output, input);
}

// Splits at spaces outside quotes. Quoted and bare pieces that touch form one argument, so a"b c"d
// gives ab cd, and an empty pair of quotes gives an empty argument. A blank line or an unclosed
// quote is refused, in which case arguments found earlier may remain in the list.
bool LCommandLineSplit(const char* line, LStringListTemplate<char>& arguments)
{
    arguments.Clear();
    if (!line)
        return false;
    const char* p = line;
    while (*p) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        LStringLongTemplate<char> argument;
        while (*p && *p != ' ') {
            if (*p != '"') {
                argument.Append(*p++);
                continue;
            }
            ++p;
            while (*p && *p != '"') {
                // Within quotes a backslash protects only a quote, a backtick, a dollar sign or
                // another backslash; before other characters it stands for itself. The test of
                // p[1] is needed because strchr also finds the terminating zero.
                if (*p == '\\' && p[1] && std::strchr("\"`$\\", p[1])) {
                    argument.Append(p[1]);
                    p += 2;
                } else {
                    argument.Append(*p++);
                }
            }
            // The text ended inside quotes, so the last argument is incomplete.
            if (*p != '"')
                return false;
            ++p;
        }
        if (!arguments.Add(argument.GetString()))
            return false;
    }
    return arguments.GetCount() > 0;
}

// Creates an empty file with an unused name in the temporary folder and returns its path. The
// caller owns the file and has to unlink it. The buffer must hold 260 bytes, as the whole pattern
// is copied.
bool LDecoderMakeTempPath(char* out, const char* suffix)
{
    out[0] = 0;
    if (!suffix)
        suffix = "";
    char folder[260];
    char pattern[260];
    if (!LFile::GetTempFolder(folder) || !LFile::_MakeFilePath(pattern, folder, "0XXXXXX", suffix))
        return false;
    // mkostemps replaces the six X before the suffix, so it must be told the suffix length: 4 for
    // ".voc". It creates the file in the same step, so no other program can take the name in
    // between.
    const int fd = mkostemps(pattern, static_cast<int>(std::strlen(suffix)), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Copies of the user's files stay the user's alone.
    fchmod(fd, 0600);
    close(fd);
    std::memcpy(out, pattern, sizeof pattern);
    return true;
}

// The built-in address is the default for a user setting of the same key. The rows must stay in
// the order of the page numbers, and a number out of range gets the first row.
const char* LSoundWebPageAddress(LSoundWebPage page, char* out)
{
    struct Page {
        const char* key;
        const char* address;
    };
    static const Page kPages[] = {
        {"SupportedFormats", "https://duveziz.invalid/supported-formats"},
        {"Codecs", "https://duveziz.invalid/codecs"},
        {"Transcription", "https://duveziz.invalid/transcription"},
        {"Components", "https://duveziz.invalid/components"},
    };
    const int i = page >= 0 && page < 4 ? page : 0;
    LUserSettingGetString("WebPages", kPages[i].key, kPages[i].address, out);
    return out;
}

// The copy gets no extension and the component no switch.
LProcessResult Process(LProcessInterface& process, LQCPDecodeData& job)
{
    LDecoderSetFileStatus(process, "Decoding QCP File", job.source);
    return LDecoderRunOnCopy(process, kLComponentQCPDecoder, job.source, "", nullptr, job.output);
}

// The copy is named .voc whatever the source was called, and the line carries the switch.
LProcessResult Process(LProcessInterface& process, LRCAVOCDecodeData& job)
{
    LDecoderSetFileStatus(process, "Decoding RCA VOC file", job.source);
    return LDecoderRunOnCopy(process, kLComponentRCAVOCDecoder, job.source, ".voc", "-w", job.output);
}

// Decodes straight from the source to the given output, without a copy. After a failed or stopped
// run the output is deleted so that no partial file is taken for a result; the earlier failures
// leave it alone.
LProcessResult Process(LProcessInterface& process, const LAMRDecode& job)
{
    LDecoderSetFileStatus(process, "Decoding AMR file", job.source);
    char path[260];
    if (!job.source || !job.output || !LComponentGetPathDownload(process, kLComponentAMRDecoder, path))
        return LProcessResultFailed;
    char line[kLCommandLineSize];
    if (!LDecoderFormatLine(line, "\"%s\" \"%s\" \"%s\"", path, job.source, job.output))
        return LProcessResultFailed;
    const LProcessResult result = LDecoderRunLine(process, line);
    if (result != LProcessResultDone)
        unlink(job.output);
    return result;
}

// Decodes a file to the given output with the component its extension calls for. The job is
// checked for a stop before each longer step, and each return after the copy is made drops it
// first.
LProcessResult Process(LProcessInterface& process, const LCmdLineConvertToWav& job)
{
    if (!job.source || !job.output)
        return LProcessResultFailed;
    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, job.source);
    char status[300];
    std::snprintf(status, sizeof status, "Decoding %s file", extension);
    process.SetStatus(status, 0);
    if (process.IsToStop())
        return LProcessResultStopped;

    // The AAC decoder takes no long paths: a long one is decoded from a
    // copy that keeps the extension.
    const char* input = job.source;
    // Starts empty, which dropCopy takes as nothing to delete.
    char copy[260] = {};
    // A path of 184 characters is still passed directly; one of 185 goes through the copy.
    if (LDecoderIsOneOf(extension, {".aac", ".m4a", ".m4b", ".m4r", ".mp4"}) && std::strlen(job.source) >= 185) {
        if (!LDecoderCopyToTemp(job.source, extension, copy))
            return LProcessResultFailed;
        input = copy;
    }
    auto dropCopy = [&copy] {
        if (copy[0])
            unlink(copy);
    };
    if (process.IsToStop()) {
        dropCopy();
        return LProcessResultStopped;
    }
    char line[kLCommandLineSize];
    char component[260];
    if (!LGetCommandLineDecoderLine(process, line, input, job.output, component)) {
        char page[260];
        LSoundWebPageAddress(kLSoundWebPageComponents, page);
        if (component[0])
            process.SetErrorF("Duveziz could not locate a plug-in for files with the extension \"%s\". Please "
                              "download and install it from %s",
                              extension, page);
        else
            process.SetErrorF("Duveziz could not locate a plug-in for files with the extension \"%s\". None "
                              "appears to be available, so this file format may not be supported. See %s",
                              extension, page);
        dropCopy();
        return LProcessResultFailed;
    }
    if (process.IsToStop()) {
        dropCopy();
        return LProcessResultStopped;
    }
    const LProcessResult result = LDecoderRunLine(process, line);
    dropCopy();
    // A stop request wins over whatever the run returned.
    return process.IsToStop() ? LProcessResultStopped : result;
}

// Drops the source's own header and writes the rest, unchanged, behind a WAV header for the same
// codec. Nothing is decoded here.
LProcessResult Process(LProcessInterface& process, LPCDartDecode& job)
{
    process.SetStatus("Loading Dart File", 0);
    process.SetStatus(job.source ? job.source : "", 1);
    process.SetProgress(0);
    if (!job.source || !job.output)
        return LProcessResultFailed;
    LReadFile source;
    if (!source.Open(job.source, 1000))
        return LProcessResultFailed;
    const uint64_t length = source.GetSize64();
    // Shorter than its header is no dictation; a data length must fit the
    // RIFF length field.
    if (length < kLPCDartHeaderBytes || length - kLPCDartHeaderBytes > 0xFFFFFFFFull - 70)
        return LProcessResultFailed;
    const uint32_t dataLength = static_cast<uint32_t>(length - kLPCDartHeaderBytes);
    process.SetProgress(0.03);
    LWriteFile output;
    // Without an output there is nothing to open: a failure, not a success.
    if (!output.OpenNoWait(job.output, 0666))
        return LProcessResultFailed;

    unsigned char header[kLPCDartWaveHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    // The RIFF length leaves out its first 8 bytes: the header ends at byte 78, and 78 - 8 is 70.
    LDecoderPut32(header + 4, 70 + dataLength);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    // The format chunk is 50 bytes, an 18-byte base and 32 bytes of codec data. It starts at 20,
    // so the data chunk follows at 70.
    LDecoderPut32(header + 16, 50);
    LDecoderPut16(header + 20, 34); // TrueSpeech
    LDecoderPut16(header + 22, 1);
    LDecoderPut32(header + 24, 8000);
    // Bytes per second: a block of 32 bytes holds 240 samples, so 8000 / 240 * 32 is 1066.7,
    // rounded up.
    LDecoderPut32(header + 28, 1067);
    LDecoderPut16(header + 32, 32);
    LDecoderPut16(header + 34, 1);
    // The size of the codec data that follows; what is not set there stays zero from the
    // initializer.
    LDecoderPut16(header + 36, 32);
    LDecoderPut16(header + 38, 1);
    LDecoderPut16(header + 40, 240);
    std::memcpy(header + 70, "data", 4);
    LDecoderPut32(header + 74, dataLength);
    // Closes the output before deleting it, so an incomplete file is not left behind.
    auto fail = [&] {
        output.Close();
        unlink(job.output);
        return LProcessResultFailed;
    };
    if (output.Write(header, sizeof header) != sizeof header || !source.Seek64(kLPCDartHeaderBytes))
        return fail();

    constexpr uint64_t kBlock = 32768;
    unsigned char block[kBlock];
    double progress = 0.1;
    LProcessResult result = LProcessResultDone;
    for (uint64_t copied = 0;;) {
        if (process.IsToStop()) {
            result = LProcessResultStopped;
            break;
        }
        process.SetProgress(progress);
        progress += static_cast<double>(kBlock) / static_cast<double>(length);
        // No more than the length the header gives, should the file grow.
        const uint64_t want = dataLength - copied < kBlock ? dataLength - copied : kBlock;
        const uint64_t got = want ? source.Read(block, want) : 0;
        if (got && output.Write(block, got) != got) {
            result = LProcessResultFailed;
            break;
        }
        copied += got;
        // A short read is taken as the end of the source.
        if (got < kBlock)
            break;
    }
    if (result != LProcessResultDone) {
        // Called only for the cleanup; its return value is ignored so that a stop is still
        // reported as a stop.
        fail();
        return result;
    }
    output.Close();
    return result;
}
