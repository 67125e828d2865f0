// Reads arbitrary bytes as the legacy recent-file list. Nothing may crash
// or read past the bytes; every record kept has a value, a path that fits
// its buffer, and comes back the same after writing.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/mainwindow/MVRecentFiles.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LList<MVRecentFile> list;
    if (!MVParseRecentFiles(data, size, list)) {
        Check(list.IsEmpty());
        return 0;
    }
    for (const MVRecentFile* r = list.GetHead(); r; r = r->next) {
        Check(r->nValue != 0);
        Check(r->szPath[0] != 0 && std::memchr(r->szPath, 0, 260) != nullptr);
    }
    LSizedArray<unsigned char> bytes;
    Check(MVEncodeRecentFiles(list, bytes));
    LList<MVRecentFile> again;
    Check(MVParseRecentFiles(bytes.Get(), bytes.GetSize(), again));
    const MVRecentFile* b = again.GetHead();
    for (const MVRecentFile* a = list.GetHead(); a; a = a->next, b = b->next) {
        Check(b && a->nValue == b->nValue && std::strcmp(a->szPath, b->szPath) == 0);
    }
    Check(b == nullptr);
    return 0;
}
