/*
 * Picks a reader for a sound file by its extension and falls back step by step until one yields a
 * working source. ProcessGenSourceOpenSource drives this: the in-program readers come first, then
 * the system's audio toolbox, then the decoders that go through a temporary WAV whose name is
 * reserved under a lock. The stages answer with an LGenSourceStage, while the source handle passed
 * along keeps the failure from which the error text is built. The GUI process object supplies the
 * dialogs and the stop request, and its single interactive flag is shared by the settings dialogs
 * and the error box.
 */
#include "library/sound/LGenSourceOpen.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LString.h"
#include "library/sound/LAudacityProject.h"
#include "library/sound/LAudioToolBoxFile.h"
#include "library/sound/LMIDIFileToWav.h"
#include "library/sound/LSoundAIFF.h"
#include "library/sound/LSoundCache.h"
#include "library/sound/LSoundDCT.h"
#include "library/sound/LSoundDS2.h"
#include "library/sound/LSoundFLAC.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundGSM.h"
#include "library/sound/LSoundMOH.h"
#include "library/sound/LSoundMP3.h"
#include "library/sound/LSoundRawFile.h"
#include "library/sound/LSoundVOC.h"
#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LProgressDialog.h"

// Only LGenSourceIsSupported reads this list; opening a file never consults it, so an entry here
// adds no decoder. The count must match the entries: more would not compile, fewer would leave
// null pointers for strcasecmp.
const char* const kLGenSourceSupportedExtensions[kLGenSourceSupportedCount] = {
    ".wav",  ".mp3", ".flac", ".mp1", ".mp2",  ".mpga", ".aif", ".aiff", ".aifc", ".au",  ".aup", ".gsm", ".vox",
    ".qcp",  ".raw", ".dct",  ".amr", ".dart", ".mpg",  ".mpeg", ".avi", ".m4r",  ".voc", ".wma", ".aac", ".m4a",
    ".mp4",  ".ra",  ".ram",  ".rm",  ".rmj",  ".caf",  ".ds2", ".act",  ".rcd",  ".rec", ".shn", ".mpc", ".wmv",
    ".asf",  ".ape", ".spx",  ".cda", ".wv",   ".mid",  ".midi", ".smf", ".moh",  ".mov", ".opus", ".dss", ".oga",
    ".ogg",  ".mpc", ".3gp",  ".3g2", ".3gpp", ".mod",  ".flv", ".mkv",  ".aud",
};

namespace {

// Doubles as a marker: LGenSourceCodecText compares the codec name with this text to choose its
// wording, so no entry of the codec table may carry the same name.
constexpr const char* kLGenSourceUnknownCodec = "Microsoft Unknown Wave Format";
// The temporary names tried before the reservation gives up: far more than
// can be in use at once, few enough never to hang.
constexpr int kLGenSourceMaxTempNames = 10000;

struct LWaveCodecName {
    unsigned tag;
    const char* name;
};
// Must stay sorted by ascending tag, because LGetWaveFileCodecName finds its entry by binary
// search.
const LWaveCodecName kLWaveCodecNames[] = {
#include "library/sound/LWaveCodecNames.inc"
};

// The comparison is case-sensitive, so the extension has to come from LGenSourceExtension, which
// lower-cases it; the list entries must be lower case with their dot.
bool LGenSourceIs(const char* extension, std::initializer_list<const char*> list)
{
    for (const char* item : list)
        if (std::strcmp(extension, item) == 0)
            return true;
    return false;
}

// A failed open is a source that carries a nonzero code, so the handle is dereferenced without a
// null test and must hold something by the time this is asked.
bool LGenSourceWorks(const LSoundSource& source) { return source->GetError() == 0; }

// The lower-cased extension of the path, dot included.
void LGenSourceExtension(char* out, const char* path)
{
    LFile::_GetFileExtensionFromPath(out, path);
    // Lowered by hand for ASCII letters only, so the locale has no say and other bytes pass
    // unchanged: 'W' is 87, and 87 - 65 + 97 gives 119, 'w'.
    for (char* c = out; *c; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
}

bool LGenSourceIsFolder(const char* path)
{
    // stat follows links, so a link to a folder is accepted as a folder here, unlike the lstat
    // used on the temporary name itself.
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The first free "Temp<n>.wav" of the folder, its lock file held in lock;
// a name whose WAV is held by another process is passed over, a stale one
// removed. Anything at the name counts, a link too, so that a decoder never
// writes through one.
bool LGenSourceReserveTempWave(const char* tempFolderPath, char* wave, LLockFile& lock)
{
    // Emptied first and again on failure, so that an empty name tells the caller nothing was
    // reserved.
    wave[0] = 0;
    char folder[260] = {};
    // The argument may name a file: only its folder part is used. If that part cannot be taken or
    // is no existing folder, the system's temporary folder serves instead.
    if (tempFolderPath && *tempFolderPath && (!LFile::_GetFolderFromPath(folder, tempFolderPath) ||
                                              !LGenSourceIsFolder(folder)))
        folder[0] = 0;
    if (!folder[0] && !LFile::GetTempFolder(folder))
        return false;
    // For example, with Temp1.wav locked elsewhere, Temp2.wav still blocked for writing and
    // Temp3.wav left over, the loop skips the first two, deletes the third and returns that name
    // with its lock held.
    for (int n = 1; n <= kLGenSourceMaxTempNames; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Temp%d", n);
        if (!LFile::_MakeFilePath(wave, folder, name, ".wav"))
            break;
        // The lock comes before the look at the file. In the other order two processes could both
        // find the name free, or one could delete the WAV the other had just begun.
        if (!lock.Lock(wave))
            continue;
        struct stat st;
        // With stat a dangling link would look like a free name; lstat sees the link itself, and
        // unlink then removes the link and not its target.
        if (lstat(wave, &st) == 0) {
            if (S_ISREG(st.st_mode) && LFile::TestFileShareWriteBlocked(wave))
                continue;
            // Whatever cannot be removed makes the name unusable, so the search moves on to the
            // next number.
            if (unlink(wave) != 0)
                continue;
        }
        return true;
    }
    // Reached when the names run out or a path cannot be built; the lock of the last attempt must
    // not outlive the failed search.
    lock.Unlock();
    wave[0] = 0;
    return false;
}

// What a stage did.
enum LGenSourceStage {
    kLGenSourceOpened,   // a working source: result 0
    kLGenSourceStopped,  // cancelled or stopped: result 1
    kLGenSourceSilent,   // failed, and no text is to follow: result 2
    kLGenSourceFailed,   // failed: on to the next stage
};

LGenSourceStage LGenSourceAnswer(LProcessResult result)
{
    // Callers come here only after ruling out LProcessResultDone, which would otherwise count as a
    // failure.
    return result == LProcessResultStopped ? kLGenSourceStopped : kLGenSourceFailed;
}

// The decoded WAV of a job, removed with its source (or now, when the job
// failed).
LGenSourceStage LGenSourceOpenDecodedWave(LSoundSource& source, LProcessResult result, const char* wave)
{
    if (result != LProcessResultDone) {
        // No source owns the file yet, so a partial WAV has to be deleted here; a null or empty
        // name means there is nothing to delete.
        if (wave && wave[0])
            unlink(wave);
        return LGenSourceAnswer(result);
    }
    // From here on the file's removal is the source's task, even when the caller sees a failed
    // open, so callers must not unlink it as well.
    source = LWaveFile::OpenSourceDeletingFileWhenClosed(wave);
    return LGenSourceWorks(source) ? kLGenSourceOpened : kLGenSourceFailed;
}

// A decoder job that writes a WAV of its choosing: done opens it (it goes
// with its source), anything else removes it; false when the job stopped.
template <class Job, class I>
bool LGenSourceRunWaveJob(LSoundSource& source, I& process, Job& job, const char* caption)
{
    // The answer separates only stopped from not stopped. A failed job also returns true and
    // leaves source as it was, so the caller must still test the source itself.
    const LProcessResult result = Process(process, job, caption);
    if (result == LProcessResultDone) {
        source = LWaveFile::OpenSourceDeletingFileWhenClosed(job.output);
        return true;
    }
    if (job.output[0])
        unlink(job.output);
    return result != LProcessResultStopped;
}

// The program's own decoders. tried tells whether one was for the
// extension (its failed source then stays in the handle).
template <class I>
LGenSourceStage LGenSourceOpenOwn(LSoundSource& source, const char* path, const char* ext, I& process, bool& tried)
{
    // Assumed true and taken back in the last branch, so a new extension added to the chain needs
    // no line of its own for it.
    tried = true;
    if (std::strcmp(ext, ".wav") == 0) {
        source = LWaveFile::OpenSource(path);
    } else if (std::strcmp(ext, ".mp3") == 0) {
        source = LMP3File::OpenSource(path, false);
    } else if (LGenSourceIs(ext, {".aif", ".aiff", ".aifc"})) {
        source = LAifFile::OpenSource(path);
    } else if (std::strcmp(ext, ".au") == 0) {
        source = LAuFile::OpenSource(path);
    } else if (std::strcmp(ext, ".aup") == 0) {
        source = LAudacityProjectFile::OpenSource(process, path);
    } else if (std::strcmp(ext, ".gsm") == 0) {
        source = LGSMFile::OpenSource(path);
    } else if (std::strcmp(ext, ".flac") == 0) {
        source = LFLACFile::OpenSource(path);
    } else if (std::strcmp(ext, ".vox") == 0) {
        LVoxSettings settings;
        // IsInteractive clears the flag as it answers, so it is asked only in the branches that
        // have a dialog to show. A cancelled dialog stops the whole open and does not go on to
        // other decoders.
        if (process.IsInteractive() && !settings.OpenSettingsDialog(process.GetParentView(), "OK"))
            return kLGenSourceStopped;
        source = LRawFile::OpenSource(path, settings);
    } else if (std::strcmp(ext, ".qcp") == 0) {
        // If the job fails, source is still the handle the caller passed in, and the test at the
        // end of this function reads that handle's error code.
        LQCPDecodeData job;
        job.source = path;
        if (!LGenSourceRunWaveJob(source, process, job, "Loading QCP File"))
            return kLGenSourceStopped;
    } else if (std::strcmp(ext, ".voc") == 0) {
        source = LVocFile::OpenSource(path);
        // The kind of VOC file the reader leaves to the decoder component.
        if (source->GetError() == 5) {
            LRCAVOCDecodeData job;
            job.source = path;
            if (!LGenSourceRunWaveJob(source, process, job, "Loading VOC file"))
                return kLGenSourceStopped;
        }
    } else if (LGenSourceIs(ext, {".raw", ".snd"})) {
        // Headerless data says nothing about itself, so 44100 Hz 16-bit PCM is the starting point
        // of the dialog and, without a dialog, the format actually used.
        LRawSettings settings(szDefaultRawAudioHeader, 44100, 1, kLRawCodecPCM16);
        if (process.IsInteractive() &&
            !settings.OpenSettingsDialog(process.GetParentView(), szDefaultRawAudioHeader, "OK"))
            return kLGenSourceStopped;
        source = LRawFile::OpenSource(path, settings);
    } else if (std::strcmp(ext, ".moh") == 0) {
        source = LMOHSource::OpenSource(path);
    } else if (LGenSourceIs(ext, {".mid", ".midi", ".smf"})) {
        source = LMIDIFile::OpenSource(path, process);
    } else if (std::strcmp(ext, ".aud") == 0) {
        source = LSoundCacheSource::OpenSource(path);
    } else {
        tried = false;
        return kLGenSourceFailed;
    }
    // Shared by all branches that did not return early; a failure keeps its source in the handle,
    // so its code and reason remain for the error text.
    return LGenSourceWorks(source) ? kLGenSourceOpened : kLGenSourceFailed;
}

// The command-line route into the temporary WAV.
template <class I>
LGenSourceStage LGenSourceOpenCommandLine(LSoundSource& source, const char* path, I& process, const char* wave)
{
    // Asked before the job is started, because this route is also the fallback after a failed
    // Speex decode, during which a stop may have been requested.
    if (process.IsToStop())
        return kLGenSourceStopped;
    LCmdLineConvertToWav job;
    job.source = path;
    job.output = wave;
    const LProcessResult result = Process(process, job, "Loading file");
    // A stop can arrive while the job is finishing. The WAV is then complete but has no source to
    // delete it, so it is removed here.
    if (result == LProcessResultDone && process.IsToStop()) {
        unlink(wave);
        return kLGenSourceStopped;
    }
    return LGenSourceOpenDecodedWave(source, result, wave);
}

// The decoders that write the temporary file.
template <class I>
LGenSourceStage LGenSourceOpenDecoded(LSoundSource& source, const char* path, const char* ext, I& process,
                                      const char* wave)
{
    // This decoder takes no output name; the reserved WAV stays unused in this branch.
    if (std::strcmp(ext, ".dct") == 0) {
        source = LDCTSoundSource::Open(process, path);
        return LGenSourceWorks(source) ? kLGenSourceOpened : kLGenSourceFailed;
    }
    if (std::strcmp(ext, ".dart") == 0) {
        LPCDartDecode job;
        job.source = path;
        job.output = wave;
        // Only an outright failure is caught below. A stopped job goes on to
        // LGenSourceOpenDecodedWave, which deletes the partial file and answers stopped.
        const LProcessResult result = Process(process, job, "Loading PC Dart file");
        // A failed conversion ends the open without a text.
        if (result == LProcessResultFailed) {
            unlink(wave);
            return kLGenSourceSilent;
        }
        return LGenSourceOpenDecodedWave(source, result, wave);
    }
    if (std::strcmp(ext, ".spx") == 0) {
        LSpeexDecodeDLL library;
        if (library.Init()) {
            // An argument vector, not a shell's line: the paths go as they are.
            char program[] = "speexdec";
            // Writable copies, since the argument vector takes char* and not const char*. The
            // count of 3 passed with it leaves out the closing null, as in main.
            char input[260], output[260];
            std::snprintf(input, sizeof input, "%s", path);
            std::snprintf(output, sizeof output, "%s", wave);
            char* arguments[] = {program, input, output, nullptr};
            // A path of 259 characters still fits with its terminator; one of 260 would be cut and
            // name another file, so the library is not called and the command line gets the full
            // path.
            const bool decoded = std::strlen(path) < sizeof input && library.DecodeSpeex(3, arguments);
            library.Close();
            if (decoded) {
                if (process.IsToStop()) {
                    unlink(wave);
                    return kLGenSourceStopped;
                }
                return LGenSourceOpenDecodedWave(source, LProcessResultDone, wave);
            }
            // The failed decode may have left part of a WAV, which must be gone before the
            // command-line converter writes to the same name.
            unlink(wave);
        }
        return LGenSourceOpenCommandLine(source, path, process, wave);
    }
    if (LGenSourceIs(ext, {".rec", ".rcd", ".mpc", ".sd2"}))
        return LGenSourceOpenCommandLine(source, path, process, wave);
    if (std::strcmp(ext, ".amr") == 0) {
        LAMRDecode job;
        job.source = path;
        job.output = wave;
        const LProcessResult result = Process(process, job, "Loading AMR file");
        // LGenSourceOpenDecodedWave is not used here because the output is raw samples without a
        // WAV header.
        if (result != LProcessResultDone)
            return LGenSourceAnswer(result);
        // A raw output stays in the folder until the name is reserved again.
        if (LFile::GetFileSizeBytes64(wave) == 0)
            return kLGenSourceFailed;
        // The raw file cannot state its own format, so it is given here: 8000 Hz, the sampling
        // rate of narrowband AMR, as 16-bit PCM.
        source = LRawFile::OpenSource(wave, LRawSettings(8000, 1, kLRawCodecPCM16));
        return LGenSourceWorks(source) ? kLGenSourceOpened : kLGenSourceFailed;
    }
    if (std::strcmp(ext, ".ds2") == 0) {
        LDS2DecodeData job;
        // A path cut to the record's size would name another file.
        if (std::strlen(path) >= sizeof job.source || std::strlen(wave) >= sizeof job.output)
            return kLGenSourceFailed;
        std::snprintf(job.source, sizeof job.source, "%s", path);
        std::snprintf(job.output, sizeof job.output, "%s", wave);
        // Cleared before the run; the job fills in the rate, which is needed to open the raw
        // output below.
        job.rate = 0;
        const LProcessResult result = Process(process, job, "Loading DS2 file");
        if (result != LProcessResultDone)
            return LGenSourceAnswer(result);
        // The job names its raw output itself.
        source = LRawFile::OpenSource(job.output, LRawSettings(job.rate, 1, kLRawCodecPCM16));
        return LGenSourceWorks(source) ? kLGenSourceOpened : kLGenSourceFailed;
    }
    // No decoder for this extension: source is untouched, so the failure of the earlier stages is
    // the one reported.
    return kLGenSourceFailed;
}

// Replaces whatever text holds, so anything to be appended must come after this call. wave is the
// file whose codec is looked up, path the one the user sees; they differ when a decoded WAV is
// examined.
void LGenSourceCodecText(LStringLongTemplate<char>& text, const char* path, const char* wave)
{
    char codec[260];
    LGetWaveFileCodecName(codec, wave);
    char page[260];
    LSoundWebPageAddress(kLSoundWebPageCodecs, page);
    text.Empty();
    if (std::strcmp(codec, kLGenSourceUnknownCodec) == 0)
        text.sprintf("Cannot open the file \"%s\" because the codec it needs (%s) is not installed. Please see %s "
                     "for more information",
                     path, codec, page);
    else
        text.sprintf("Cannot open the file \"%s\" because the codec it needs (%s) is not installed. Please check on "
                     "%s whether this codec is supported on this system.",
                     path, codec, page);
}

} // namespace

// Reading the flag uses it up: a true answer is given once, and later calls return false until the
// flag's owner sets it again. A null pointer means not interactive.
bool LGenSourceOpenInterfaceGUI::IsInteractive() const
{
    if (!m_interactive)
        return false;
    const bool was = *m_interactive;
    *m_interactive = false;
    return was;
}

// Shows at most one box per set flag, which is cleared before the box opens so that further errors
// stay quiet. Because IsInteractive clears the same flag, an open that has already offered a
// settings dialog shows no box afterwards.
void LGenSourceOpenInterfaceGUI::SetError(const char* text)
{
    if (!m_interactive || !*m_interactive)
        return;
    *m_interactive = false;
    PopupBoxError(m_parent, text ? text : "");
}

// Ignores case, so the extension may come straight from a path, but it must include the dot: "WAV"
// is not found, ".WAV" is. Null gives false.
bool LGenSourceIsSupported(const char* extension)
{
    if (!extension)
        return false;
    for (const char* item : kLGenSourceSupportedExtensions)
        if (strcasecmp(extension, item) == 0)
            return true;
    return false;
}

template <class Job>
LProcessResult Process(LGenSourceOpenInterfaceGUI& process, Job& job, const char* caption)
{
    // Without dialogs the job runs through the overload for the plain interface, and the caption
    // is dropped.
    if (!process.ShowsProgressDialogs())
        return Process(static_cast<LProcessInterface&>(process), job);
    // The dialog works on the caller's own job through the pointer, so what the job fills in, such
    // as an output name or a rate, can be read after this returns.
    LProcessDialog<Job> dialog(caption, &job);
    // A dialog that does not open counts as failed and not as stopped, so the caller may go on to
    // another decoder.
    if (!dialog.Open(process.GetParentView()))
        return LProcessResultFailed;
    return dialog.GetResult();
}

// The template's body is in this source file, so other translation units can link only against the
// job types instantiated here; a new job type used elsewhere needs its own line.
template LProcessResult Process<LQCPDecodeData>(LGenSourceOpenInterfaceGUI&, LQCPDecodeData&, const char*);
template LProcessResult Process<LRCAVOCDecodeData>(LGenSourceOpenInterfaceGUI&, LRCAVOCDecodeData&, const char*);
template LProcessResult Process<LAMRDecode>(LGenSourceOpenInterfaceGUI&, LAMRDecode&, const char*);
template LProcessResult Process<LDS2DecodeData>(LGenSourceOpenInterfaceGUI&, LDS2DecodeData&, const char*);
template LProcessResult Process<LPCDartDecode>(LGenSourceOpenInterfaceGUI&, LPCDartDecode&, const char*);
template LProcessResult Process<LCmdLineConvertToWav>(LGenSourceOpenInterfaceGUI&, LCmdLineConvertToWav&,
                                                      const char*);

// out must hold 260 bytes. The unknown name is written first, so a null path, an unreadable file
// or a tag absent from the table all leave a valid string.
void LGetWaveFileCodecName(LWaveFormatEx& format, char* out, const char* path)
{
    std::snprintf(out, 260, "%s", kLGenSourceUnknownCodec);
    if (!path || !format.Load(path))
        return;
    const unsigned tag = format.GetFormatTag();
    // Signed on purpose: when the tag is below the first entry, high falls to -1 and ends the
    // loop, where an unsigned index would wrap.
    int low = 0, high = static_cast<int>(sizeof kLWaveCodecNames / sizeof kLWaveCodecNames[0]) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (kLWaveCodecNames[middle].tag == tag) {
            std::snprintf(out, 260, "%s", kLWaveCodecNames[middle].name);
            return;
        }
        if (kLWaveCodecNames[middle].tag < tag)
            low = middle + 1;
        else
            high = middle - 1;
    }
}

void LGetWaveFileCodecName(char* out, const char* path)
{
    LWaveFormatEx format;
    LGetWaveFileCodecName(format, out, path);
}

// The text is built in layers: a general one from the error code, then one for the extension that
// may extend or replace it, and last the reader's own reason. The order matters, since later
// layers discard earlier ones.
void ProcessGenSourceGetError(LProcessInterface& process, LSoundSource& source, const char* path,
                              const char* tempWave)
{
    if (!path)
        path = "";
    if (!tempWave)
        tempWave = "";
    const unsigned code = source->GetError();
    LStringLongTemplate<char> text;
    if (code == 4) {
        text.sprintf("Cannot open the file \"%s\". Check it exists and you have read access.", path);
    } else if (code == 3) {
        text.sprintf("Cannot open the file \"%s\" because it is corrupt.", path);
    } else {
        char page[260];
        LSoundWebPageAddress(kLSoundWebPageSupportedFormats, page);
        text.sprintf("Error %u. Cannot open the file \"%s\". The file format is possibly not supported by Duveziz. "
                     "Please see %s for the formats it supports.",
                     code, path, page);
    }
    char ext[260];
    LGenSourceExtension(ext, path);
    if (std::strcmp(ext, ".wav") == 0) {
        // Must run before the appends below, because it empties the text; here the file itself is
        // the WAV whose codec is named.
        if (code == 5)
            LGenSourceCodecText(text, path, path);
        LWaveFormatEx format;
        // Tag 1 is plain PCM, where the sample width is essential; a header giving 0 bits is a
        // precise cause worth adding to the corrupt-file text.
        if (code == 3 && format.Load(path) && format.GetFormatTag() == 1 && format.GetBitsPerSample() == 0)
            text.Append(" Its format says bits per sample 0.");
        // Which reader had the file: ours refused it, and so did the
        // media libraries.
        if (code == 5 || code == 7)
            text.Append(" Duveziz reads WAV files of 8- and 16-bit PCM, A-law, mu-law, mono IMA ADPCM, GSM 6.10 and "
                        "MPEG layer 3 itself; 24- and 32-bit PCM, floating point, IMA ADPCM of two or more channels "
                        "and every other codec go to the system's media libraries, which could not decode this "
                        "file.");
    } else if (std::strcmp(ext, ".mp3") == 0) {
        text.Empty();
        text.sprintf("Cannot open the file \"%s\". It is possibly either corrupt or not a true layer-3 MPEG file.",
                     path);
    } else if (std::strcmp(ext, ".cda") == 0) {
        text.Empty();
        text.sprintf("Error: %u. Cannot open the file \"%s\". Please check your CD for scratches, or if the CD "
                     "player is still working.",
                     code, path);
    } else if (LGenSourceIs(ext, {".mid", ".midi", ".smf"})) {
        text = "Unable to decode MIDI file.";
    } else if (std::strcmp(ext, ".dct") == 0) {
        // Codes other than 6 and 5 keep the general text for this extension.
        if (code == 6) {
            char page[260];
            LSoundWebPageAddress(kLSoundWebPageTranscription, page);
            text.Empty();
            text.sprintf("Cannot open the file \"%s\" because it is encrypted. Our transcription program opens "
                         "encrypted dictation files: see %s",
                         path, page);
        } else if (code == 5) {
            LGenSourceCodecText(text, path, tempWave);
        }
    } else if (LGenSourceIs(ext, {".oga", ".ogg", ".wma", ".wmv", ".act", ".rec", ".rcd", ".shn", ".mpc"})) {
        // Code 5 is put down to the codec of the temporary WAV, not of the original file; other
        // codes are described as a failed decompression, naming the folder the WAV was meant for.
        if (code == 5) {
            LGenSourceCodecText(text, path, tempWave);
        } else {
            char folder[260];
            LFile::_GetFolderFromPath(folder, tempWave);
            text.Empty();
            text.sprintf("The decoder process failed when decompressing the file \"%s\" to wave format. It is "
                         "possible your logon account does not have write access to the folder \"%s\"",
                         path, folder);
        }
    } else if (LGenSourceIs(ext, {".aac", ".m4a", ".mp4", ".amr"})) {
        text.Empty();
        text.sprintf("The system's media libraries were unable to decode the file \"%s\". Please check that the "
                     "file plays correctly in a media player.",
                     path);
    } else if (LGenSourceIs(ext, {".dss", ".msv", ".dvf"})) {
        text.Empty();
        text.sprintf("Cannot open the file \"%s\" because this format is not supported on this system.", path);
    }
    // A reader that says what is wrong is believed over every guess above.
    if (const char* reason = source->GetErrorReason()) {
        text.Empty();
        text.sprintf("Cannot open the file \"%s\" because it is damaged: %s.", path, reason);
    }
    process.SetError(text.GetString());
}

template <class I>
LProcessResult ProcessGenSourceOpenSource(LSoundSource& source, const char* path, std::type_identity_t<I>& process,
                                          bool quiet, const char* tempFolderPath)
{
    // A null path is treated as empty, so the extension lookup and the texts below need no tests
    // of their own.
    if (!path)
        path = "";
    char ext[260];
    LGenSourceExtension(ext, path);

    bool tried = false;
    switch (LGenSourceOpenOwn(source, path, ext, process, tried)) {
    case kLGenSourceOpened:
        return LProcessResultDone;
    case kLGenSourceStopped:
        return LProcessResultStopped;
    default:
        break;
    }
    // A reader that found the file damaged (it says why) knows its format
    // better than the libraries, which would take any bytes of a headerless
    // format for sound.
    LSoundSource system = tried && source->GetErrorReason() ? LSoundSource(kLSoundErrorNoSource)
                                                            : LAudioToolBoxFile::OpenSource(path);
    // For a file such as "a.SPX" no in-program reader is tried; if the system fails too, its
    // source is kept for the error text and the Speex decoder gets its turn below.
    if (LGenSourceWorks(system)) {
        source = system;
        return LProcessResultDone;
    }
    // The program's own decoder says more about the file than the system's.
    if (!tried)
        source = system;

    // Declared outside the block because the error text still needs the name after the lock is
    // gone.
    char wave[260] = {};
    {
        // The block ends the lock object's life once the decoded file has been opened or given up,
        // before any error box can keep the user waiting.
        LLockFile lock;
        if (LGenSourceReserveTempWave(tempFolderPath, wave, lock)) {
            switch (LGenSourceOpenDecoded(source, path, ext, process, wave)) {
            case kLGenSourceOpened:
                return LProcessResultDone;
            case kLGenSourceStopped:
                return LProcessResultStopped;
            // Leaves before the texts below, so this failure is reported by the return value
            // alone.
            case kLGenSourceSilent:
                return LProcessResultFailed;
            default:
                break;
            }
        }
    }
    // quiet suppresses only the two reports here; settings dialogs in the earlier stages still
    // depend on process.
    if (!quiet && !LGenSourceWorks(source))
        ProcessGenSourceGetError(process, source, path, wave);
    if (!quiet)
        process.SetErrorF("Unable to open file of type '%s'.", ext);
    return LProcessResultFailed;
}

template LProcessResult ProcessGenSourceOpenSource<LGenSourceOpenInterfaceGUI>(LSoundSource&, const char*,
                                                                               LGenSourceOpenInterfaceGUI&, bool,
                                                                               const char*);
