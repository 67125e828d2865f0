// Loads arbitrary bytes as a standard MIDI file, and parses them as the
// recorder's stream of events without a song. Nothing may crash, overrun
// or hang; a file that loads holds only valid events and saves to bytes
// that load back to the same song.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "library/midi/LMidiFile.h"
#include "tests/library/midi/LMidiFileFixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LMidiFile file;
    if (file.LoadFromMemory(data, size)) {
        const std::string problem = midifixture::CheckLoadedSong(file);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            __builtin_trap();
        }
    }
    // The recorder's road: events one after another, no song, no deltas.
    LMidiEventData state;
    uint64_t offset = 0;
    while (offset < size) {
        const uint64_t next = LMidiFile::ReadNextEventInBuffer(offset, data, size, state, 0, nullptr, 0, 0);
        if (next <= offset || next > size)
            __builtin_trap();
        if (state.complete && (state.channelEvent.status < 0x80 || state.channelEvent.status >= 0xF0))
            __builtin_trap();
        offset = next;
    }
    return 0;
}
