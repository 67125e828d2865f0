// Reads arbitrary bytes as the session file. Nothing may crash or read past
// the bytes; every path kept fits its buffer, and no more entries come out
// than there are chunk headers in the bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/mainwindow/MVMainDialogSession.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool Fits(const char* text)
{
    return std::memchr(text, 0, 260) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MVSessionContents contents;
    if (!MVParseSession(data, size, contents)) {
        Check(contents.entries.IsEmpty() && contents.nSelected == -1);
        return 0;
    }
    uint64_t entries = 0;
    for (const MVSessionEntry* e = contents.entries.GetHead(); e; e = e->next) {
        Check(Fits(e->szScorePath) && Fits(e->szAutoSavePath));
        ++entries;
    }
    Check(kLSDFHeaderSize + kLSDFChunkHeaderSize + entries * kLSDFChunkHeaderSize <= size);

    // What was read is written back the same.
    LSizedArray<unsigned char> bytes;
    MVSessionWriter writer(bytes);
    for (const MVSessionEntry* e = contents.entries.GetHead(); e; e = e->next)
        Check(writer.AddEntry(e->szScorePath, e->szAutoSavePath));
    Check(writer.Finish(contents.nSelected));
    MVSessionContents again;
    Check(MVParseSession(bytes.Get(), bytes.GetSize(), again));
    Check(again.nSelected == contents.nSelected);
    const MVSessionEntry* b = again.entries.GetHead();
    for (const MVSessionEntry* a = contents.entries.GetHead(); a; a = a->next, b = b->next) {
        Check(b != nullptr);
        Check(std::strcmp(a->szScorePath, b->szScorePath) == 0);
        Check(std::strcmp(a->szAutoSavePath, b->szAutoSavePath) == 0);
    }
    Check(b == nullptr);
    return 0;
}
