// The MIDI import of a file, loaded here or already loaded, then converted
// with the job's options.

#include "app/interchange/MVMidiImport.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LString.h"
#include "library/midi/LMidiFile.h"

void MVMidiImport::ShowFile(LProcessInterface& process, const char* path)
{
    char shortPath[260];
    LFile::CompactFilePath(shortPath, path, 50);
    LStringLongTemplate<char> line;
    line.sprintf("File: %s", shortPath);
    process.SetStatus(line.GetString(), 0);
    process.SetProgress(0);
}

LProcessResult MVMidiImport::ProcessSong(LProcessInterface& process, MVMidiToScore& job, const LMidiSong& loaded,
                                         const char* name)
{
    ShowFile(process, job.path);
    return ConvertSong(process, job, loaded, name);
}

LProcessResult MVMidiImport::Process(LProcessInterface& process, MVMidiToScore& job)
{
    ShowFile(process, job.path);
    LMidiFile file;
    if (!file.Load(job.path)) {
        job.errorCode = 1;
        utf8strlcpy(job.error, file.loadError, sizeof job.error);
        if (job.error[0])
            process.SetError(job.error);
        return LProcessResultFailed;
    }
    char name[260] = {};
    if (!LFile::_GetFileNameFromPath(name, job.path))
        name[0] = 0;
    TakeSongTitle(file, name);
    return ConvertSong(process, job, file, name);
}

void MVMidiImport::TakeSongTitle(LMidiFile& file, char (&name)[260])
{
    // A format-1 file names its song in a first track without notes: that
    // name is the title, not the first part's name.
    if (!file.bTitleChunk)
        return;
    utf8strlcpy(name, file.name, sizeof(name));
    if (file.bFirstTrackNamedByTitle)
        if (LMidiTrack* first = file.GetTrack(0))
            first->name[0] = 0;
    file.bFirstTrackNamedByTitle = false;
}
