// Reads arbitrary bytes as a chord preset file. Nothing may crash or read
// past the bytes; every record kept is a chord the panel can show (3 to 12
// strings, a terminated name) and comes back the same after writing.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/mainwindow/MVChordPresets.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool SameChord(const MVChordInfo& a, const MVChordInfo& b)
{
    return std::strcmp(a.name, b.name) == 0 && std::memcmp(a.frets, b.frets, sizeof a.frets) == 0 &&
           a.stringCount == b.stringCount && a.baseFret == b.baseFret && a.barres == b.barres &&
           a.display == b.display && a.id == b.id;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LVector<MVChordInfo> chords;
    if (!MVParseChordPresets(data, size, chords)) {
        Check(chords.GetCount() == 0);
        return 0;
    }
    for (uint64_t i = 0; i < chords.GetCount(); ++i) {
        Check(chords[i].stringCount >= 3 && chords[i].stringCount <= 12);
        Check(std::memchr(chords[i].name, 0, sizeof chords[i].name) != nullptr);
    }
    if (chords.GetCount() == 0)
        return 0;
    LSizedArray<unsigned char> bytes;
    Check(MVEncodeChordPresets(&chords[0], chords.GetCount(), bytes));
    LVector<MVChordInfo> again;
    Check(MVParseChordPresets(bytes.Get(), bytes.GetSize(), again));
    Check(again.GetCount() == chords.GetCount());
    for (uint64_t i = 0; i < chords.GetCount(); ++i)
        Check(SameChord(chords[i], again[i]));
    return 0;
}
