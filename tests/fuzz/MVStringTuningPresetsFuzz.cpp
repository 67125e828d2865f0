// Reads arbitrary bytes as a tuning preset file. Nothing may crash or read
// past the bytes; every preset kept has a name of 1 to 259 bytes that no
// built-in or other preset has, 1 to 12 strings from window start 0 and
// MIDI notes, the list sorted; written and read again, it comes back the
// same.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/model/MVStringTuning.h"
#include "library/core/LVector.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool SameTuning(const MVStringTuningProps& a, const MVStringTuningProps& b)
{
    return a == b && a.instrument == b.instrument && a.setting == b.setting && a.firstString == b.firstString &&
           a.bRising == b.bRising;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MVStringTuningPresets presets;
    presets.ReadCustomizedPresets(data, size);
    const MVStringTuningPreset* previous = nullptr;
    for (const MVStringTuningPreset* p = presets.GetUserPresets(); p; p = p->next) {
        const size_t length = strnlen(p->name, sizeof p->name);
        Check(length >= 1 && length <= 259);
        Check(!previous || std::strcmp(previous->name, p->name) < 0);
        for (const MVStringTuningPreset* b = presets.GetBuiltInPresets(); b; b = b->next)
            Check(std::strcmp(b->name, p->name) != 0);
        const MVStringTuningProps& t = p->tuning;
        Check(t.stringCount >= 1 && t.stringCount <= MVStringTuningProps::kMaxStrings);
        Check(t.firstString == 0);
        for (unsigned i = 0; i < t.stringCount; ++i)
            Check(t.GetStringPitch(i) <= 127);
        previous = p;
    }

    LSizedArray<unsigned char> bytes;
    Check(presets.WriteCustomizedPresets(bytes));
    MVStringTuningPresets again;
    Check(again.ReadCustomizedPresets(bytes.Get(), bytes.GetSize()));
    const MVStringTuningPreset* a = presets.GetUserPresets();
    const MVStringTuningPreset* b = again.GetUserPresets();
    for (; a && b; a = a->next, b = b->next) {
        Check(std::strcmp(a->name, b->name) == 0);
        Check(SameTuning(a->tuning, b->tuning));
    }
    Check(!a && !b);
    return 0;
}
