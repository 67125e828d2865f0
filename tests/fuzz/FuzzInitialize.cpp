// Start-up of the targets that need nothing else before their first input.

#include "tests/fuzz/FuzzCrashes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLeaveCrashesToLibFuzzer();
    return 0;
}
