// Reads arbitrary bytes as a preferences file, rewrites what was read and
// reads that again: the entries must survive unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/PPreferences.h"

namespace {

// A vector rather than a map: entries arrive in key order, and libFuzzer's
// coverage of a map's code would slow every input.
using PPreferencesFuzzTable = std::vector<std::pair<std::string, std::string>>;

void PPreferencesFuzzCollect(void* context, const char* key, size_t keyLength, const char* value,
                             size_t valueLength)
{
    auto& table = *static_cast<PPreferencesFuzzTable*>(context);
    // Entries come once per key, in key order, never with an empty key.
    const std::string name(key, keyLength);
    if (keyLength == 0 || (!table.empty() && !(table.back().first < name)))
        __builtin_trap();
    table.emplace_back(name, std::string(value, valueLength));
}

PPreferencesFuzzTable PPreferencesFuzzRead(const char* data, size_t size)
{
    PPreferencesFuzzTable table;
    PPreferencesParseData(data, size, PPreferencesFuzzCollect, &table);
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half of the inputs get the signature, so that entries are reached.
    std::string bytes;
    if (size > 0 && (data[0] & 1)) {
        bytes = "DuvezizPreferences 1\n";
        bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    const PPreferencesFuzzTable first = PPreferencesFuzzRead(bytes.data(), bytes.size());

    size_t rewrittenSize = 0;
    char* rewritten = PPreferencesCopyRewrittenData(bytes.data(), bytes.size(), &rewrittenSize);
    if (!rewritten)
        __builtin_trap();
    const PPreferencesFuzzTable second = PPreferencesFuzzRead(rewritten, rewrittenSize);
    if (first != second)
        __builtin_trap();

    PPreferencesFreeValue(rewritten);
    return 0;
}
