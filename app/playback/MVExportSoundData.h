#pragma once

// The audio export job: the score as a MIDI song (made on the first run,
// kept for a second one), written as a standard MIDI file, or rendered to
// WAV and encoded to MP3 through the renderers the caller provides.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/midi/LMidiSong.h"

class MVScore;

// Renders a MIDI file into a WAV file of its own choosing (its path into a
// 260-byte buffer); the job deletes that file afterwards.
using MVExportRenderWavFunction = LProcessResult (*)(LProcessInterface& process, const char* midiPath,
                                                     char* wavPath);
// Encodes a WAV file into an MP3 file.
using MVExportEncodeMp3Function = LProcessResult (*)(LProcessInterface& process, const char* wavPath,
                                                     const char* target);

// The job is the song itself; destroying it frees only the song's lists.
class MVExportSoundData : public LMidiSong {
public:
    MVExportSoundData(const char* targetPath, const MVScore* fromScore) : target(targetPath), score(fromScore) {}

    // Caller-owned path (260 bytes) and score.
    const char* target = nullptr;
    const MVScore* score = nullptr;
    // Null where the tree has no renderer or encoder: WAV and MP3 then fail
    // with an error instead of writing nothing and calling it done.
    MVExportRenderWavFunction renderWav = nullptr;
    MVExportEncodeMp3Function encodeMp3 = nullptr;
    // The free bytes of a folder's volume; null asks the volume itself.
    uint64_t (*freeSpace)(const char* folder) = nullptr;
};

// Bytes a render of the song needs: about a second of CD audio a second of
// song, plus the header and a second's slack; 0 for an empty song.
uint64_t MVExportSoundDiskNeed(int64_t endMilliseconds);

LProcessResult Process(LProcessInterface& process, MVExportSoundData& job);
