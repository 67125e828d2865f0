// Imports arbitrary bytes as a MIDI file into a score, as a new import
// offers it (every track with notes a stave), quantized or not by the first
// byte. Nothing may crash, overrun or hang; a refused file says why, and an
// imported one has bars and staves.

#include <cstddef>
#include <cstdint>

#include "app/interchange/MVMidiImport.h"
#include "library/midi/LMidiFile.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzStopping.h"
#include "tests/support/LoadedGlyphs.h"

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        FuzzFilesUseOwnHome();
        return mvtest::LoadGlyphs();
    }();
    if (!ready)
        __builtin_trap();
    if (size < 1)
        return 0;
    LMidiFile file;
    if (!file.LoadFromMemory(data + 1, size - 1)) {
        if (!file.loadError[0])
            __builtin_trap();
        return 0;
    }
    MVScore score;
    MVMidiToScore job;
    job.score = &score;
    job.config.SetDefaultTracks(file);
    job.config.quantization = data[0] % 8;
    FuzzStopAfter process((data[0] & 0x80) ? (data[0] >> 3) & 15 : -1);
    const LProcessResult result = MVMidiImport::ProcessSong(process, job, file, "song");
    if (result == LProcessResultDone && (score.barCount == 0 || score.staveCount == 0))
        __builtin_trap();
    return 0;
}
