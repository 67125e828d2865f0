// The MIDI import of a file: loaded, then converted with the job's options.

#include "app/interchange/MVMidiImport.h"
#include "library/core/LFile.h"
#include "library/core/LString.h"
#include "library/midi/LMidiFile.h"

LProcessResult MVMidiImport::Process(LProcessInterface& process, MVMidiToScore& job)
{
    char shortPath[260];
    LFile::CompactFilePath(shortPath, job.path, 50);
    LStringLongTemplate<char> line;
    line.sprintf("File: %s", shortPath);
    process.SetStatus(line.GetString(), 0);
    process.SetProgress(0);
    LMidiFile file;
    if (!file.Load(job.path)) {
        job.errorCode = 1;
        return LProcessResultFailed;
    }
    char name[260] = {};
    if (!LFile::_GetFileNameFromPath(name, job.path))
        name[0] = 0;
    return ProcessSong(process, job, file, name);
}
