// Reads arbitrary bytes as "keys.dat". Nothing may crash or read past the
// bytes, and the macros read may not claim more bytes than there are.

#include <cstddef>
#include <cstdint>

#include "app/dialogs/MVMacroKeys.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MVMacroKeysManager macros;
    const MVMacroKeysReadResult result = MVReadMacroKeys(data, size, macros);
    if (result != kMVMacroKeysRead) {
        Check(result == kMVMacroKeysBadVersion && macros.pHead == nullptr);
        Check(size == 0 || data[0] != 0);
        return 0;
    }
    uint64_t claimed = 1;
    for (const MVMacroKeys* m = macros.pHead; m; m = m->pNext) {
        Check(m->nCommands >= 0 && m->nCommands <= kMVMacroKeysMaxCommands);
        claimed += 8 + (m->nCommands ? 1 + 4 * uint64_t(m->nCommands) : 0);
    }
    Check(claimed <= size);
    // The first macro of a key is the one found.
    if (macros.pHead)
        Check(macros.Find(macros.pHead->key) == macros.pHead);
    return 0;
}
