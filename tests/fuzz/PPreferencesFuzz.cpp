// Reads arbitrary bytes as a preferences file, rewrites what was read and
// reads that again: the entries must survive unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/PPreferences.h"
#include "tests/fuzz/FuzzFiles.h"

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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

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

    // The same bytes as the store's file: the first and the last entries
    // read as they parsed, and a key that is not there finds nothing.
    static std::string path;
    if (path.empty()) {
        char buffer[4096];
        if (!PPreferencesGetFilePath(nullptr, kPPreferencesCurrentUser, buffer, sizeof(buffer)))
            __builtin_trap();
        path = buffer;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    }
    FuzzFilesWrite(path, bytes.data(), bytes.size());
    for (size_t i = 0; i < first.size(); ++i) {
        if (i >= 4 && i + 1 != first.size())
            continue;
        // Keys with a zero byte cannot be asked for.
        if (first[i].first.find('\0') != std::string::npos)
            continue;
        size_t length = 0;
        char* value = PPreferencesCopyValue(nullptr, kPPreferencesCurrentUser, first[i].first.c_str(), &length);
        if (!value || std::string(value, length) != first[i].second)
            __builtin_trap();
        PPreferencesFreeValue(value);
    }
    bool listed = false;
    for (const auto& entry : first)
        listed = listed || entry.first == "duveziz.fuzz.absent";
    if (!listed && PPreferencesHasValue(nullptr, kPPreferencesCurrentUser, "duveziz.fuzz.absent"))
        __builtin_trap();
    return 0;
}
