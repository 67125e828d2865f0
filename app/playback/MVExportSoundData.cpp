// The audio export job: convert, check the disk, write the MIDI file into
// the temporary folder, then move it to the target or render and encode it.

#include "app/playback/MVExportSoundData.h"

#include <strings.h>
#include <unistd.h>

#include "app/playback/MVScoreToMidi.h"
#include "library/core/LFile.h"
#include "library/midi/LMidiFile.h"

namespace {

// Turns a score into a MIDI, WAV or MP3 file, the format chosen by the target's extension. Process
// fills the job's own song from the score unless it already holds tracks, saves it to a temporary
// MIDI file, then moves that file to the target or hands it to the caller's render and encode
// functions. A failure or a stop at one stage keeps the later ones from running. Progress is one
// running fraction shared out among the stages.
enum MVExportKind { MVExportMidi, MVExportWav, MVExportMp3 };

const char kMVExportSaveFailed[] = "Failed to convert/save audio file.";

void MVExportDeleteFile(const char* path)
{
    // Null and empty paths are skipped, so a renderer that left its path buffer empty needs no
    // case of its own. The result of unlink is ignored, so a file that was already moved away does
    // no harm.
    if (path && *path)
        unlink(path);
}

// The temporary files are ours alone (mode 0600); once moved to the
// user's path, the file gets the mode of any file the user makes.
bool MVExportMoveToTarget(const char* from, const char* target)
{
    if (!LFile::MoveFile(from, target))
        return false;
    LFile::SetFolderSecurityAllAccess(target);
    return true;
}

} // namespace

uint64_t MVExportSoundDiskNeed(int64_t endMilliseconds)
{
    if (endMilliseconds <= 0)
        return 0;
    // The division drops the part of a second, and the constant term is large enough to cover it.
    // For 2500 ms this gives 2 * 352800 + 354848 = 1060448 bytes.
    return static_cast<uint64_t>(endMilliseconds / 1000) * 352800u + 354848u;
}

LProcessResult Process(LProcessInterface& process, MVExportSoundData& job)
{
    // With a null target the buffer stays empty, matches no format and ends in the error below, so
    // the later steps can rely on a target.
    char extension[260] = {};
    if (job.target)
        LFile::_GetFileExtensionFromPath(extension, job.target);
    MVExportKind kind;
    if (!strcasecmp(extension, ".mid")) {
        kind = MVExportMidi;
    } else if (!strcasecmp(extension, ".wav")) {
        kind = MVExportWav;
    } else if (!strcasecmp(extension, ".mp3")) {
        kind = MVExportMp3;
    } else {
        process.SetErrorF("The format (%s) has not been supported.", extension);
        return LProcessResultFailed;
    }

    double p = 0;
    if (kind == MVExportMp3) {
        // Both callbacks are checked before any work is done, since MP3 goes through a WAV file
        // first. For plain WAV a missing renderer shows only after the MIDI file is written.
        if (!job.encodeMp3 || !job.renderWav) {
            process.SetError("Failed to download/install MP3 encoding component");
            return LProcessResultFailed;
        }
        p = 0.1;
        process.SetProgress(p);
    }

    // A song that already has tracks skips the conversion and the disk check, so a second run on
    // the same job goes ahead after the first one ended for lack of room.
    if (!job.GetNumTracks()) {
        if (!job.score)
            return LProcessResultFailed;
        LArray<MVMidiEventData> records;
        int converted;
        {
            LProcessInterfaceSubProcess sub(process, p, 0.5);
            MVScoreToMidi convert(job, *job.score, records, false);
            converted = convert.Process(sub);
        }
        if (converted == LProcessResultStopped)
            return LProcessResultStopped;
        if (converted != LProcessResultDone) {
            process.SetError("Failed to create MIDI song from the score possibly because there are no audible notes");
            return LProcessResultFailed;
        }
        // Not enough room: no text, the caller offers the disk-space choice.
        const uint64_t need = MVExportSoundDiskNeed(job.GetEnd());
        char folder[260] = {};
        // The target's own volume: the file itself does not exist yet.
        if (need && LFile::_GetFolderFromPath(folder, job.target) && folder[0] &&
            (job.freeSpace ? job.freeSpace(folder) : LFile::GetDriveFreeSpaceBytes(folder)) < need)
            return LProcessResultFailed;
    }
    p += 0.5;
    process.SetProgress(p);
    if (process.IsToStop())
        return LProcessResultStopped;

    LFileTempPath midiPath;
    if (!midiPath.IsValid()) {
        process.SetError(kMVExportSaveFailed);
        return LProcessResultFailed;
    }
    {
        LMidiFile file;
        file.SetMidiSong(job);
        if (!file.Save(midiPath)) {
            MVExportDeleteFile(midiPath);
            process.SetError(kMVExportSaveFailed);
            return LProcessResultFailed;
        }
    }
    // The rest is split evenly over the remaining stages: one for MIDI, two for WAV, three for
    // MP3. WAV arrives with 0.5 done, so each stage gets 0.25; MP3 arrives with 0.6 because of its
    // early 0.1, so each gets about 0.133.
    const double share = (1.0 - p) / (kind == MVExportMidi ? 1 : kind == MVExportWav ? 2 : 3);
    p += share;
    process.SetProgress(p);

    LProcessResult result = LProcessResultDone;
    if (kind == MVExportMidi) {
        if (!MVExportMoveToTarget(midiPath, job.target)) {
            process.SetError(kMVExportSaveFailed);
            result = LProcessResultFailed;
        }
    } else {
        char wavPath[260] = {};
        {
            LProcessInterfaceSubProcess sub(process, p, share);
            result = job.renderWav ? job.renderWav(sub, midiPath, wavPath) : LProcessResultFailed;
        }
        if (result == LProcessResultDone) {
            p += share;
            process.SetProgress(p);
            if (kind == MVExportWav) {
                if (!MVExportMoveToTarget(wavPath, job.target))
                    result = LProcessResultFailed;
            } else {
                LProcessInterfaceSubProcess sub(process, p, share);
                result = job.encodeMp3(sub, wavPath, job.target);
                if (result == LProcessResultDone)
                    p += share;
            }
        }
        // Reached on success, failure and stop alike. It matters most for MP3, where the WAV file
        // is only a step on the way.
        MVExportDeleteFile(wavPath);
        if (result == LProcessResultFailed)
            process.SetError(kMVExportSaveFailed);
    }
    MVExportDeleteFile(midiPath);
    if (result == LProcessResultDone)
        process.SetProgress(1.0);
    return result;
}
